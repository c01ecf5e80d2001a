// Press/release cycles through the mount proxy on a lossy loopback link (netem), against the
// real telescope simulator: how many stops got through, how long they took, and how many cycles
// left the mount moving. Needs root and sch_netem: run it in the VM,
//   scripts/vm/run-in-vm.sh -- build/bench/field/bench_lossylink [cycles]
#include "indiserverfixture.h"
#include "mount/ulvasmountproxy.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// True only when tc ran and exited with 0: a tc that is missing or crashes gives a negative result
// and counts as failed too. The split is on single spaces, so no argument may contain one.
bool tc(const QString &arguments)
{
    return QProcess::execute(QStringLiteral("tc"), arguments.split(QLatin1Char(' '))) == 0;
}

// Takes its own copy, so the sort leaves the caller's list alone. With 200 values, 0.99 picks
// index 198, the second largest; 1.0 gives 200, which the clamp turns into 199, the maximum.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void run_cycles(const IndiServerFixture &server, const QString &netem, int cycles)
{
    // Both directions of a loopback connection leave through lo, so a delay of 10 ms adds about 20
    // ms to a round trip.
    if (!tc(QStringLiteral("qdisc add dev lo root netem ") + netem)) {
        std::printf("%s: skipped, tc/netem not available (run it in the VM as root)\n",
                    qPrintable(netem));
        return;
    }
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port(), server.device_name());
    int delivered = 0, retried = 0, left_moving = 0;
    std::vector<double> delays_ms;
    for (int i = 0; i < cycles; ++i) {
        proxy.move_west();
        // Started after move_west(), so the delay covers stop() and any finish_stops(), but not
        // the press.
        const Clock::time_point start = Clock::now();
        proxy.stop();
        if (proxy.motion.stop_pending()) {
            ++retried;
            proxy.finish_stops(30.0);
        }
        // This is the proxy's own view; the check below asks the server, so one cycle can count as
        // delivered and as left moving.
        if (!proxy.motion.in_motion()) {
            ++delivered;
            delays_ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        if (!server.wait_for(QStringLiteral("TELESCOPE_MOTION_WE"), QStringLiteral("MOTION_WEST"),
                            QStringLiteral("Off"), 5000))
            ++left_moving;
    }
    // Without this the next run's "qdisc add" would fail and be skipped.
    tc(QStringLiteral("qdisc del dev lo root"));
    std::printf("%-22s %d cycles: stops delivered %d (%.1f %%), %d needed a retry, stop delay "
                "p50 %.1f ms p99 %.1f ms max %.1f ms, cycles left moving %d\n",
                qPrintable(netem), cycles, delivered, 100.0 * delivered / cycles, retried,
                percentile(delays_ms, 0.5), percentile(delays_ms, 0.99), percentile(delays_ms, 1.0),
                left_moving);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Text that is no number becomes 0 and is raised to 1, so the percentage never divides by
    // zero.
    const int cycles = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    IndiServerFixture server;
    const QString failure = server.start();
    if (!failure.isEmpty()) {
        std::printf("could not start the simulator: %s\n", qPrintable(failure));
        return 1;
    }
    run_cycles(server, QStringLiteral("loss 5% delay 10ms"), cycles);
    run_cycles(server, QStringLiteral("loss 2% delay 50ms"), cycles);
    return 0;
}
