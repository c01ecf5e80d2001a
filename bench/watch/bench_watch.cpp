// The watch against the live simulator: how soon a change of the mount reaches the window's
// thread, how soon the mount reports an axis Off after our stop (on loopback, and on a lossy
// loopback link when netem is at hand), and what the watch costs in CPU while the simulator
// streams its coordinates, and on a quiet link (a device the server lacks), which the watch keeps
// asking whether it still lives. The lossy link needs root and sch_netem: run it in the VM,
//   scripts/vm/run-in-vm.sh -- build/bench/watch/bench_watch [idle seconds, default 60; 0 skips]
#include "indiserverfixture.h"
#include "mount/ulvasmountproxy.h"
#include "watch/devicewatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int SAMPLES = 100;

void print_figures(const char *what, std::vector<double> samples)
{
    if (samples.empty())
        return (void)std::printf("%-44s no samples\n", what);
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[size_t(q * double(samples.size() - 1))]; };
    std::printf("%-44s n=%5zu  p50 %8.2f ms  p99 %8.2f ms\n", what, samples.size(), at(0.5),
                at(0.99));
}

// Milliseconds until the last report fits, with the event loop running; -1 past 10 s.
double wait_ms(const DeviceReport &last, const std::function<bool(const DeviceReport &)> &fits)
{
    QElapsedTimer timer;
    timer.start();
    while (!fits(last)) {
        if (timer.elapsed() > 10000)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct StopRun
{
    std::vector<double> from_call;     // our stop called -> both axes reported Off
    std::vector<double> from_delivery; // our stop delivered (after retries) -> both axes Off
    int not_moving = 0;                // the move never showed as motion within 10 s
    int not_delivered = 0;
    int no_off = 0; // delivered, yet no Off within 10 s
};

StopRun stop_to_off(UlvasMountProxy &proxy, const DeviceReport &last, int count)
{
    StopRun run;
    const auto off = [](const DeviceReport &r) { return !r.moving(); };
    for (int i = 0; i < count; ++i) {
        proxy.move_west();
        if (wait_ms(last, [](const DeviceReport &r) { return r.moving(); }) < 0) {
            ++run.not_moving;
            continue;
        }
        QElapsedTimer call;
        call.start();
        proxy.stop();
        if (proxy.motion.stop_pending())
            proxy.finish_stops(30.0);
        if (proxy.motion.in_motion()) {
            ++run.not_delivered;
            continue;
        }
        const double delivered_ms = double(call.nsecsElapsed()) / 1e6;
        const double off_ms = wait_ms(last, off);
        if (off_ms < 0) {
            ++run.no_off;
            continue;
        }
        run.from_delivery.push_back(off_ms);
        run.from_call.push_back(delivered_ms + off_ms);
    }
    return run;
}

void print_stops(const QString &link, const StopRun &run)
{
    std::printf("%s, %d stops: %zu seen Off, %d moves never seen moving, %d stops not delivered, "
                "%d delivered without Off\n",
                qPrintable(link), SAMPLES, run.from_delivery.size(), run.not_moving,
                run.not_delivered, run.no_off);
    print_figures("  our stop delivered -> mount reports axes Off", run.from_delivery);
    print_figures("  our stop called -> mount reports axes Off", run.from_call);
}

bool tc(const QString &arguments)
{
    return QProcess::execute(QStringLiteral("tc"), arguments.split(QLatin1Char(' '))) == 0;
}

void lossy_stops(UlvasMountProxy &proxy, const DeviceReport &last, const QString &netem)
{
    if (!tc(QStringLiteral("qdisc add dev lo root netem ") + netem))
        return (void)std::printf("%s: skipped, tc/netem not available (run it in the VM as root)\n",
                                 qPrintable(netem));
    const StopRun run = stop_to_off(proxy, last, SAMPLES);
    tc(QStringLiteral("qdisc del dev lo root"));
    print_stops(netem, run);
}

void print_idle_cost(DeviceWatch &watch, int idle_seconds, const char *what)
{
    const double cpu_before = cpu_seconds();
    QElapsedTimer idle;
    idle.start();
    int reports = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&watch, &DeviceWatch::report_changed, [&] { ++reports; });
    // The window's thread as an idle window has it: asleep between the queued reports.
    while (idle.elapsed() < idle_seconds * 1000) {
        QThread::msleep(500);
        QCoreApplication::processEvents();
    }
    QObject::disconnect(counting);
    const double cpu = cpu_seconds() - cpu_before;
    std::printf("idle watch, %d s of %s: %d reports, CPU %.3f s = %.3f %% of a core\n",
                idle_seconds, what, reports, cpu, 100.0 * cpu / idle_seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int idle_seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    IndiServerFixture server;
    const QString error = server.start();
    if (!error.isEmpty()) {
        std::printf("no simulator: %s\n", qPrintable(error));
        return 1;
    }
    DeviceWatch watch(QStringLiteral("127.0.0.1"), server.port(), server.device_name());
    DeviceReport last;
    QObject::connect(&watch, &DeviceWatch::report_changed,
                     [&](const DeviceReport &report) { last = report; });
    watch.start();
    if (wait_ms(last, [](const DeviceReport &r) { return r.holds_definitions(); }) < 0)
        return 1;

    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port(), server.device_name());
    proxy.fetch_slew_rates();
    std::vector<double> change;
    for (int i = 0; i < SAMPLES; ++i) {
        const int rate = i % 2 == 0 ? 3 : 0;
        proxy.set_slew_rate(rate);
        change.push_back(
            wait_ms(last, [&](const DeviceReport &r) { return r.rate_index == rate; }));
    }
    print_figures("mount's rate change -> report on window thread", change);
    print_stops(QStringLiteral("loopback"), stop_to_off(proxy, last, SAMPLES));
    lossy_stops(proxy, last, QStringLiteral("loss 5% delay 10ms"));
    if (idle_seconds <= 0)
        return 0;

    print_idle_cost(watch, idle_seconds, "streamed coordinates");
    watch.stop();
    watch.wait();
    DeviceWatch quiet(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("Nobody"));
    quiet.start();
    print_idle_cost(quiet, idle_seconds, "a quiet link");
    return 0;
}
