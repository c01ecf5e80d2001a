// How quickly a side button's press reaches the focuser and how quickly a release leaves it
// standing, through FocuserControl and the real indiserver, for the focuser simulator, Debian's
// Moonlite driver on a fake serial focuser and our focuser that only moves by time: press to
// the first step seen at the server (the simulator's and the timer focuser's first update of the
// move, the fake's ":FG#"), release to the focuser idle (its last move state and position
// update), median and max over the presses.
#include "fakeserialfocuser.h"
#include "indiserverfixture.h"
#include "rawindiclient.h"

#include "control/controller.h"
#include "control/devicemonitor.h"
#include "focus/focusercontrol.h"
#include "focus/focusstepper.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

const QString HOST = QStringLiteral("127.0.0.1");
constexpr int PRESSES = 20;
constexpr int HOLD_MS = 700;
constexpr int SETTLE_MS = 1500;

qint64 now_ms()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Every message of the device, read on a thread of its own, on the epoch clock.
class Trace final
{
public:
    struct Update
    {
        qint64 at_ms;
        RawIndiClient::Update update;
    };

    Trace(const QString &device, quint16 port)
    {
        m_thread.reset(QThread::create([this, device, port] {
            RawIndiClient client(device);
            if (!client.open(port))
                return;
            const qint64 opened = now_ms();
            while (!m_stop.loadAcquire())
                client.read_for(100);
            for (const RawIndiClient::Update &update : client.updates())
                m_updates.append({opened + update.received_ms, update});
        }));
        m_thread->start();
    }
    QList<Update> finish()
    {
        m_stop.storeRelease(1);
        m_thread->wait();
        return m_updates;
    }

private:
    std::unique_ptr<QThread> m_thread;
    QAtomicInt m_stop;
    QList<Update> m_updates;
};

// What marks a move: the properties whose first update after a press is the first step, and
// the one whose state and position tell that the focuser stands.
struct Peer
{
    QString name;
    QString device;
    QStringList step_properties;
    QString state_property;
    QString position_property;
    QString position_element;
};

struct Presses
{
    QList<qint64> pressed;
    QList<qint64> released;
};

Presses press_and_release(Controller &control)
{
    Presses presses;
    for (int i = 0; i < PRESSES; ++i) {
        presses.pressed.append(now_ms());
        control.focuser().press(i % 2 ? FocusStepper::Inward : FocusStepper::Outward);
        QTest::qWait(HOLD_MS);
        presses.released.append(now_ms());
        control.focuser().release();
        QTest::qWait(SETTLE_MS);
    }
    return presses;
}

void print_figures(const char *label, QList<qint64> figures)
{
    if (figures.isEmpty()) {
        std::printf("  %-28s none seen\n", label);
        return;
    }
    std::sort(figures.begin(), figures.end());
    std::printf("  %-28s median %5lld ms, max %5lld ms (%d)\n", label,
                static_cast<long long>(figures.at(figures.size() / 2)),
                static_cast<long long>(figures.last()), int(figures.size()));
}

// The first step's time after each press, by the trace.
QList<qint64> first_steps(const Peer &peer, const Presses &presses,
                          const QList<Trace::Update> &trace)
{
    QList<qint64> figures;
    for (int i = 0; i < presses.pressed.size(); ++i) {
        for (const Trace::Update &u : trace) {
            if (u.at_ms >= presses.pressed.at(i) &&
                peer.step_properties.contains(u.update.property)) {
                figures.append(u.at_ms - presses.pressed.at(i));
                break;
            }
        }
    }
    return figures;
}

// After each release, when the focuser's last move state that is not Busy, or its last change
// of position, came (0 when it already stood).
QList<qint64> idle_after_release(const Peer &peer, const Presses &presses,
                                 const QList<Trace::Update> &trace)
{
    QList<qint64> figures;
    for (int i = 0; i < presses.released.size(); ++i) {
        const qint64 from = presses.released.at(i);
        const qint64 until =
            i + 1 < presses.pressed.size() ? presses.pressed.at(i + 1) : from + SETTLE_MS;
        qint64 idle_at = from;
        QString last_position;
        for (const Trace::Update &u : trace) {
            const RawIndiClient::Update &update = u.update;
            if (update.property == peer.position_property &&
                update.elements.contains(peer.position_element)) {
                const QString position = update.elements.value(peer.position_element);
                if (u.at_ms >= from && u.at_ms < until && position != last_position)
                    idle_at = u.at_ms;
                last_position = position;
            }
            if (u.at_ms >= from && u.at_ms < until && update.property == peer.state_property)
                idle_at = qMax(idle_at, u.at_ms);
        }
        figures.append(idle_at - from);
    }
    return figures;
}

bool wait_steppable(Controller &control)
{
    QElapsedTimer ready;
    ready.start();
    while (!control.focuser_monitor().report().focuser.steppable() && ready.elapsed() < 15000)
        QTest::qWait(50);
    return control.focuser_monitor().report().focuser.steppable();
}

// Presses on the peer, on a server already up; more is what else to print.
bool run(const Peer &peer, quint16 port, const std::function<void(const Presses &)> &more = nullptr)
{
    Controller control(QStringLiteral("none"));
    control.watch_focuser({HOST, port, peer.device});
    if (!wait_steppable(control)) {
        std::fprintf(stderr, "%s: not steppable\n", qPrintable(peer.name));
        return false;
    }
    Trace trace(peer.device, port);
    QTest::qWait(500);
    const Presses presses = press_and_release(control);
    const QList<Trace::Update> updates = trace.finish();
    std::printf("%s (hold %d ms, %d presses):\n", qPrintable(peer.name), HOLD_MS, PRESSES);
    print_figures("press -> first step", first_steps(peer, presses, updates));
    print_figures("release -> idle", idle_after_release(peer, presses, updates));
    if (more)
        more(presses);
    return true;
}

// The arrival of command at the fake after each time in from, or before `until`.
QList<qint64> arrivals_after(const FakeSerialFocuser &focuser, const QString &command,
                             const QList<qint64> &from)
{
    const QStringList commands = focuser.commands();
    const QList<qint64> arrivals = focuser.arrivals_ms();
    QList<qint64> figures;
    for (int i = 0; i < from.size(); ++i) {
        const qint64 until = i + 1 < from.size() ? from.at(i + 1) : from.at(i) + 10000;
        for (int j = 0; j < commands.size(); ++j) {
            if (commands.at(j) == command && arrivals.at(j) >= from.at(i) &&
                arrivals.at(j) < until) {
                figures.append(arrivals.at(j) - from.at(i));
                break;
            }
        }
    }
    return figures;
}

int simulator()
{
    const QString device = QStringLiteral("Bench Focuser");
    IndiServerFixture server(
        {{QStringLiteral("indi_simulator_focus"), device, QStringLiteral("REL_FOCUS_POSITION")}});
    const QString failure = server.start();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    const Peer peer{QStringLiteral("indi_simulator_focus"),
                    device,
                    {QStringLiteral("REL_FOCUS_POSITION"), QStringLiteral("ABS_FOCUS_POSITION")},
                    QStringLiteral("ABS_FOCUS_POSITION"),
                    QStringLiteral("ABS_FOCUS_POSITION"),
                    QStringLiteral("FOCUS_ABSOLUTE_POSITION")};
    return run(peer, server.port()) ? 0 : 1;
}

int moonlite()
{
    const QString device = QStringLiteral("MoonLite");
    FakeSerialFocuser focuser(30000);
    QString failure = focuser.start();
    IndiServerFixture server(device, QStringLiteral("indi_moonlite_focus"), focuser.port_path(),
                             QStringLiteral("ABS_FOCUS_POSITION"));
    server.set_driver_environment(
        {{QStringLiteral("LD_PRELOAD"), QStringLiteral(SERIAL_FLUSH_SHIM)}});
    if (failure.isEmpty())
        failure = server.start();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    const Peer peer{QStringLiteral("indi_moonlite_focus on the fake"),
                    device,
                    {QStringLiteral("REL_FOCUS_POSITION"), QStringLiteral("ABS_FOCUS_POSITION")},
                    QStringLiteral("ABS_FOCUS_POSITION"),
                    QStringLiteral("ABS_FOCUS_POSITION"),
                    QStringLiteral("FOCUS_ABSOLUTE_POSITION")};
    const auto serial = [&focuser](const Presses &presses) {
        print_figures("press -> :FG# at the fake",
                      arrivals_after(focuser, QStringLiteral(":FG#"), presses.pressed));
        print_figures("release -> :FQ# at the fake",
                      arrivals_after(focuser, QStringLiteral(":FQ#"), presses.released));
    };
    return run(peer, server.port(), serial) ? 0 : 1;
}

int timer_focuser()
{
    const QString device = QStringLiteral("Timer Focuser");
    IndiServerFixture server(device, QStringLiteral(TIMER_FOCUSER_DRIVER), QString(),
                             QStringLiteral("TIMER_FOCUSER_STATE"));
    const QString failure = server.start();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    const Peer peer{QStringLiteral("mirvalo_timer_focuser"), device,
                    {QStringLiteral("FOCUS_TIMER")},         QStringLiteral("FOCUS_TIMER"),
                    QStringLiteral("TIMER_FOCUSER_STATE"),   QStringLiteral("POSITION")};
    return run(peer, server.port()) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int failures = simulator();
    failures += moonlite();
    failures += timer_focuser();
    return failures ? 1 : 0;
}
