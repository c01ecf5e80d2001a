// Relative moves of 10, 50 and 200 steps, command to REL_FOCUS_POSITION Ok, on Debian's Moonlite
// driver with the fake serial focuser (200 steps/s) and on indi_simulator_focus; then, on each,
// whether the driver answers while it moves and what a second move sent during the first does.

#include "fakeserialfocuser.h"
#include "indiserverfixture.h"
#include "rawindiclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

const QString REL = QStringLiteral("REL_FOCUS_POSITION");
const QString ABS = QStringLiteral("ABS_FOCUS_POSITION");
const QString RELATIVE = QStringLiteral("FOCUS_RELATIVE_POSITION");
const QString ABSOLUTE = QStringLiteral("FOCUS_ABSOLUTE_POSITION");
constexpr int RUNS = 6;

// Members are destroyed in reverse order, so the server goes before the fake focuser whose port
// its driver uses. The simulator needs no serial port and leaves fake null.
struct Peer
{
    QString name;
    std::unique_ptr<FakeSerialFocuser> fake;
    std::unique_ptr<IndiServerFixture> server;
};

// A relative move, alternating direction; the milliseconds from the command to REL Ok, or -1.
qint64 timed_move(RawIndiClient &client, int steps, bool outward)
{
    // Takes in what is still arriving from the move before, so that from points past it and an old
    // Ok cannot end this move's wait.
    client.read_for(50);
    const int from = client.updates().size();
    // The step count is sent without a sign, so the direction has to be set before it.
    client.send_switch(QStringLiteral("FOCUS_MOTION"),
                       outward ? QStringLiteral("FOCUS_OUTWARD") : QStringLiteral("FOCUS_INWARD"));
    const qint64 sent = client.elapsed_ms();
    client.send_number(REL, RELATIVE, steps);
    const int ok = client.wait_for_state(REL, QStringLiteral("Ok"), from, 30000);
    return ok < 0 ? -1 : client.updates().at(ok).received_ms - sent;
}

// Even runs go outward and odd ones inward, so with an even RUNS the completed moves cancel out
// and the focuser ends where it began.
void report_moves(const QString &name, RawIndiClient &client)
{
    for (const int steps : {10, 50, 200}) {
        QList<qint64> times;
        for (int run = 0; run < RUNS; ++run)
            times.append(timed_move(client, steps, run % 2 == 0));
        std::sort(times.begin(), times.end());
        // With 6 runs the median is index 3, the upper of the middle two. A run that timed out is
        // -1 and sorts first, so it shows up as the min.
        std::printf("%-22s REL %3d steps: min %5lld  median %5lld  max %5lld ms (%d runs)\n",
                    qPrintable(name), steps, times.first(), times.at(times.size() / 2),
                    times.last(), RUNS);
    }
}

// While a 200-step move runs: how long a second client waits for the position, and what a
// second relative move of 50 steps in the same direction does.
void report_while_moving(const QString &name, RawIndiClient &client,
                         const IndiServerFixture &server)
{
    client.read_for(300);
    const double start = client.last_value(ABS, ABSOLUTE).toDouble();
    // Everything from this index on belongs to the two moves below; the state lists and the wait
    // for Ok both start here.
    const int from = client.updates().size();
    client.send_switch(QStringLiteral("FOCUS_MOTION"), QStringLiteral("FOCUS_OUTWARD"));
    const qint64 sent = client.elapsed_ms();
    client.send_number(REL, RELATIVE, 200);
    // Lets the first move get under way: at the fake's 200 steps/s, 150 ms is about 30 of the 200
    // steps, so the query and the second move fall well inside it.
    client.read_for(150);
    QElapsedTimer asked;
    asked.start();
    // The time includes all that the fixture does to get the answer, not the driver's part alone.
    const QString state = server.property_state(ABS);
    const qint64 answer_ms = asked.elapsed();
    // No FOCUS_MOTION goes before it, so the direction set for the first move still holds.
    client.send_number(REL, RELATIVE, 50);
    const qint64 second = client.elapsed_ms();
    int last_ok = -1;
    // A driver may send one Ok for both moves or several, so this goes on from each Ok to the next
    // until 3 s pass without one. last_ok stays -1 if none came at all.
    for (int ok = client.wait_for_state(REL, QStringLiteral("Ok"), from, 30000); ok >= 0;
         ok = client.wait_for_state(REL, QStringLiteral("Ok"), ok + 1, 3000))
        last_ok = ok;
    client.read_for(1000);
    // The distance tells what became of the second move: 250 steps if both ran in full, 200 if
    // only the first did, and far fewer if the second cut the first short.
    const double end = client.last_value(ABS, ABSOLUTE).toDouble();
    std::printf(
        "%-22s while moving: ABS read by another client in %lld ms (state %s); "
        "second move sent at +%lld ms; REL states %s; ABS states %s; last REL Ok at +%lld ms; "
        "moved %.0f steps\n",
        qPrintable(name), answer_ms, qPrintable(state), second - sent,
        qPrintable(client.states(REL, from).join(QLatin1Char(','))),
        qPrintable(client.states(ABS, from).join(QLatin1Char(','))),
        last_ok < 0 ? -1 : client.updates().at(last_ok).received_ms - sent, end - start);
}

// A peer that does not start prints its error and returns, so main still goes on to the next one.
void bench(Peer &peer)
{
    const QString error = peer.server->start();
    if (!error.isEmpty()) {
        std::printf("%s: %s\n", qPrintable(peer.name), qPrintable(error));
        return;
    }
    RawIndiClient client(peer.server->device_name());
    if (!client.open(peer.server->port()))
        return;
    // Gives the client a second to take in what the server sends on connecting, before the first
    // timed move.
    client.read_for(1000);
    report_moves(peer.name, client);
    report_while_moving(peer.name, client, *peer.server);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Peer moonlite{QStringLiteral("MoonLite on fake"), std::make_unique<FakeSerialFocuser>(), {}};
    // Started before the fixture is built, because the fixture is handed the fake's port path.
    if (!moonlite.fake->start().isEmpty())
        return 1;
    moonlite.server = std::make_unique<IndiServerFixture>(QStringLiteral("MoonLite"),
                                                          QStringLiteral("indi_moonlite_focus"),
                                                          moonlite.fake->port_path(), ABS);
    // Has to come before bench(), which starts the server.
    moonlite.server->set_driver_environment(
        {{QStringLiteral("LD_PRELOAD"), QStringLiteral(SERIAL_FLUSH_SHIM)}});
    bench(moonlite);
    // moonlite lives until main returns, so without this its server would keep running beside the
    // simulator's measurements.
    moonlite.server->stop();

    Peer simulator{QStringLiteral("Focuser Simulator"), nullptr,
                   std::make_unique<IndiServerFixture>(QStringLiteral("Focuser Simulator"),
                                                       QStringLiteral("indi_simulator_focus"),
                                                       QString(), ABS)};
    bench(simulator);
    return 0;
}
