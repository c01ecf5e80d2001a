// Cost of one mount command beside a bare connect/send/close of the same
// bytes, and of the slew-rate discovery against the live simulator and against
// drivers that define no tracking state (a real serial one and a scripted one).
#include "fakeindiserver.h"
#include "fakeserialmount.h"
#include "indiserverfixture.h"
#include "loopbacksocket.h"
#include "messagesink.h"
#include "mount/indi/indiwriter.h"
#include "mount/ulvasmountproxy.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int COMMANDS = 2000;
constexpr int DISCOVERIES = 200;
constexpr int DISCOVERIES_WITHOUT_TRACKING = 5;

double time_us(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

void print_figures(const char *what, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[size_t(q * double(samples.size() - 1))]; };
    std::printf("%-52s n=%5zu  p50 %8.1f us  p99 %8.1f us\n", what, samples.size(), at(0.5),
                at(0.99));
}

void plain_send(quint16 port, const QByteArray &bytes)
{
    const int fd = connect_loopback(port);
    if (fd >= 0)
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    ::close(fd);
}

// One command each: the stop between the moves lets the axis go idle, so that a move is one
// message, not the stop of the last move and the new one.
void bench_commands(bool ready)
{
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    proxy.keep_connections_ready(ready);
    const QByteArray bytes =
        IndiWriter::new_switch_vector(
            proxy.device_name, QStringLiteral("TELESCOPE_MOTION_WE"),
            {{QStringLiteral("MOTION_WEST"), true}, {QStringLiteral("MOTION_EAST"), false}})
            .toUtf8();
    std::vector<double> move, stop, floor;
    for (int i = 0; i < COMMANDS; ++i) {
        // Interleaved, so all see the same machine load.
        // As the capture worker does while it waits for the mouse.
        proxy.waits();
        move.push_back(time_us([&] { proxy.move_west(); }));
        proxy.waits();
        stop.push_back(time_us([&] { proxy.stop(); }));
        floor.push_back(time_us([&] { plain_send(sink.port(), bytes); }));
        if (i % 200 == 199)
            sink.take_messages();
    }
    proxy.keep_connections_ready(false);
    const char *how = ready ? "on connections opened ahead" : "each connecting first";
    print_figures(qPrintable(QStringLiteral("move_west, %1").arg(how)), move);
    print_figures(qPrintable(QStringLiteral("stop (two messages), %1").arg(how)), stop);
    print_figures("floor: POSIX connect/send/close", floor);
}

void bench_discovery()
{
    IndiServerFixture server;
    const QString error = server.start();
    if (!error.isEmpty()) {
        std::printf("discovery: skipped, %s\n", qPrintable(error));
        return;
    }
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    std::vector<double> samples;
    for (int i = 0; i < DISCOVERIES; ++i)
        samples.push_back(time_us([&] { proxy.fetch_slew_rates(); }));
    print_figures("fetch_slew_rates against the simulator", samples);
    std::printf("rates found: %s\n", qPrintable(proxy.slew_rates.join(QStringLiteral(", "))));
}

// The wait after the rates came, for a tracking state that never comes.
void bench_discovery_without_tracking()
{
    const QByteArray rates =
        "<defSwitchVector device=\"Skywatcher Alt-Az\" name=\"TELESCOPE_SLEW_RATE\" "
        "rule=\"OneOfMany\"><defSwitch name=\"1x\" label=\"Guide\">On</defSwitch>"
        "<defSwitch name=\"2x\" label=\"Max\">Off</defSwitch></defSwitchVector>\n";
    std::vector<double> samples;
    for (int i = 0; i < DISCOVERIES_WITHOUT_TRACKING; ++i) {
        FakeIndiServer server({FakeIndiServer::send(rates)});
        UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
        samples.push_back(time_us([&] { proxy.fetch_slew_rates(); }));
    }
    print_figures("fetch_slew_rates, no tracking state defined", samples);
}

void bench_discovery_serial_driver()
{
    FakeSerialMount mount;
    QString error = mount.start();
    IndiServerFixture server(QStringLiteral("Standard LX200"), QStringLiteral("indi_lx200generic"),
                             mount.port_path());
    if (error.isEmpty())
        error = server.start();
    if (!error.isEmpty()) {
        std::printf("discovery with indi_lx200generic: skipped, %s\n", qPrintable(error));
        return;
    }
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port(), server.device_name());
    std::vector<double> samples;
    for (int i = 0; i < DISCOVERIES_WITHOUT_TRACKING; ++i)
        samples.push_back(time_us([&] { proxy.fetch_slew_rates(); }));
    print_figures("fetch_slew_rates, indi_lx200generic", samples);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench_commands(false);
    bench_commands(true);
    bench_discovery();
    bench_discovery_without_tracking();
    bench_discovery_serial_driver();
    return 0;
}
