// The watch against the live simulator: how soon a change of the mount reaches the window's
// thread, how soon the mount reports an axis Off after our stop, and what the watch costs in CPU
// while the simulator streams its coordinates.
//   bench_watch [idle seconds, default 60]
#include "indiserverfixture.h"
#include "mountwatch.h"
#include "ulvasmountproxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
double wait_ms(const MountReport &last, const std::function<bool(const MountReport &)> &fits)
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
    MountWatch watch(QStringLiteral("127.0.0.1"), server.port(), server.deviceName());
    MountReport last;
    QObject::connect(&watch, &MountWatch::report_changed,
                     [&](const MountReport &report) { last = report; });
    watch.start();
    if (wait_ms(last, [](const MountReport &r) { return r.holds_definitions(); }) < 0)
        return 1;

    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port(), server.deviceName());
    proxy.fetch_slew_rates();
    std::vector<double> change, stop;
    for (int i = 0; i < SAMPLES; ++i) {
        const int rate = i % 2 == 0 ? 3 : 0;
        proxy.set_slew_rate(rate);
        change.push_back(wait_ms(last, [&](const MountReport &r) { return r.rate_index == rate; }));
        proxy.move_west();
        wait_ms(last, [](const MountReport &r) { return r.moving(); });
        proxy.stop();
        stop.push_back(wait_ms(last, [](const MountReport &r) { return !r.moving(); }));
    }
    print_figures("mount's rate change -> report on window thread", change);
    print_figures("our stop sent -> mount reports axes Off", stop);

    const double cpu_before = cpu_seconds();
    QElapsedTimer idle;
    idle.start();
    int reports = 0;
    QObject::connect(&watch, &MountWatch::report_changed, [&] { ++reports; });
    // The window's thread as an idle window has it: asleep between the queued reports.
    while (idle.elapsed() < idle_seconds * 1000) {
        QThread::msleep(500);
        QCoreApplication::processEvents();
    }
    const double cpu = cpu_seconds() - cpu_before;
    std::printf("idle watch, %d s of streamed coordinates: %d reports, CPU %.3f s = %.3f %% of a "
                "core\n",
                idle_seconds, reports, cpu, 100.0 * cpu / idle_seconds);
    return 0;
}
