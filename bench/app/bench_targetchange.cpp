// How long the window's thread is held when host, port or device change: ten changes, back to
// back and 0.2 s apart, while each watch is still connecting to a server that does not answer
// (a full accept queue), and against the live simulator.
//   bench_targetchange [rounds, default 5]
#include "blackholeserver.h"
#include "control/devicemonitor.h"
#include "indiserverfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int CHANGES = 10;

void print_changes(const char *what, DeviceMonitor &view, quint16 port, int gap_ms, int rounds)
{
    std::vector<double> held;
    double total = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < CHANGES; ++i) {
            QElapsedTimer timer;
            timer.start();
            view.watch({QStringLiteral("127.0.0.1"), port,
                        QStringLiteral("Scope %1-%2").arg(round).arg(i)});
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            held.push_back(ms);
            total += ms;
            QTest::qWait(gap_ms);
        }
    }
    std::sort(held.begin(), held.end());
    std::printf("%-40s %d x %d changes %3d ms apart: held %8.1f ms per %d, longest %7.1f ms\n",
                what, rounds, CHANGES, gap_ms, total / rounds, CHANGES, held.back());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    IndiServerFixture server;
    const QString error = server.start();
    if (!error.isEmpty()) {
        std::printf("no simulator: %s\n", qPrintable(error));
        return 1;
    }
    BlackHoleServer black_hole;
    DeviceMonitor view;
    for (const int gap_ms : {1, 200}) {
        print_changes("server that does not answer", view, black_hole.port(), gap_ms, rounds);
        print_changes("live simulator", view, server.port(), gap_ms, rounds);
    }
    return 0;
}
