// A stop of ours that the mount did not follow is escalated and told until the axes rest,
// whatever command of ours comes after it: the controller and its monitor against our driver
// that ignores stops, on the real indiserver, with the commands sent through the proxy.
#include "control/controller.h"
#include "control/devicemonitor.h"
#include "control/mountsafety.h"
#include "control/stopwatchdog.h"
#include "indiserverfixture.h"
#include "mount/indi/indinames.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString DEVICE = QStringLiteral("Stubborn Mount");
const QString HOST = QStringLiteral("127.0.0.1");
const QString STATS = QStringLiteral("STUBBORN_STATS");
constexpr int WAIT_MS = 10000;

// Our driver, ignoring that many stops and with or without an abort, and the controller watching
// it until the watch holds its definitions.
void start_watched(IndiServerFixture &server, Controller &control, const QString &ignored_stops,
                   const QString &abort)
{
    server.set_driver_environment({{QStringLiteral("STUBBORN_IGNORED_STOPS"), ignored_stops},
                                   {QStringLiteral("STUBBORN_ABORT"), abort}});
    const QString failure = server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    control.set_target({HOST, server.port(), DEVICE});
    control.watch({HOST, server.port(), DEVICE});
    QTRY_VERIFY_WITH_TIMEOUT(control.monitor().report().holds_definitions(), WAIT_MS);
}

} // namespace

class EscalationFollowsTest final : public QObject
{
    Q_OBJECT

private slots:
    void later_command_keeps_the_escalation_data();
    void later_command_keeps_the_escalation();
    void escalation_leaves_the_other_axis_alone();
};

void EscalationFollowsTest::later_command_keeps_the_escalation_data()
{
    QTest::addColumn<QString>("ignored_stops"); // STUBBORN_IGNORED_STOPS
    QTest::addColumn<QString>("abort");         // STUBBORN_ABORT
    QTest::addColumn<QString>("command");       // the property our later command sets
    QTest::addColumn<int>("after_ms");          // after our stop
    QTest::addColumn<QString>("shown");         // the alarm once escalated
    QTest::addColumn<bool>("stops");            // the resent stop takes

    const QString aborted =
        QString::fromUtf8("A STOP nem hatott: újra elküldve, és ABORT (vészleállítás) elküldve!");
    const QString no_abort =
        QString::fromUtf8("A STOP nem hatott: újra elküldve; a meghajtónak nincs ABORT parancsa!");
    QTest::newRow("wheel step before the escalation")
        << "1"
        << "1" << IndiNames::SLEW_RATE << 400 << aborted << true;
    QTest::newRow("wheel click before the escalation")
        << "1"
        << "1" << IndiNames::TRACK_STATE << 400 << aborted << true;
    QTest::newRow("wheel click while the alarm shows, every stop ignored")
        << "-1"
        << "0" << IndiNames::TRACK_STATE << 3000 << no_abort << false;
}

void EscalationFollowsTest::later_command_keeps_the_escalation()
{
    QFETCH(QString, ignored_stops);
    QFETCH(QString, abort);
    QFETCH(QString, command);
    QFETCH(int, after_ms);
    QFETCH(QString, shown);
    QFETCH(bool, stops);
    IndiServerFixture server(DEVICE, QStringLiteral(STUBBORN_MOUNT), QString(), STATS);
    Controller control(DEVICE);
    start_watched(server, control, ignored_stops, abort);
    if (QTest::currentTestFailed())
        return;
    const DeviceMonitor &monitor = control.monitor();
    QSignalSpy escalations(control.safety().watchdog(), &StopWatchdog::stop_not_taken);
    QStringList alarms; // each alarm shown, in turn
    connect(&monitor, &DeviceMonitor::changed, this, [&] {
        if (!monitor.alarm().isEmpty() && (alarms.isEmpty() || alarms.last() != monitor.alarm()))
            alarms << monitor.alarm();
    });

    control.proxy().move_west();
    control.note_state(CaptureState::West);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.report().west_east &&
                                 monitor.report().west_east->on == IndiNames::MOTION_WEST,
                             WAIT_MS);
    control.proxy().stop();
    control.note_state(CaptureState::Stopped);
    QTest::qWait(after_ms);
    if (command == IndiNames::SLEW_RATE)
        control.proxy().set_slew_rate(1);
    else
        control.proxy().toggle_tracking();
    control.note_command(command);

    QTRY_COMPARE_WITH_TIMEOUT(escalations.size(), 1, WAIT_MS);
    // Told from the safety's thread: it reaches the window's a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(alarms.value(0), shown, WAIT_MS);
    if (stops) {
        QVERIFY(
            server.wait_for(IndiNames::MOTION_WE, IndiNames::MOTION_WEST, QStringLiteral("Off")));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.alarm().isEmpty(), WAIT_MS);
        QCOMPARE(server.property(STATS).value(QStringLiteral("ABORTS")).toDouble(), 1.0);
        return;
    }
    // Told while the mount still moves, however long, also after the later command.
    QTest::qWait(1500);
    QCOMPARE(server.property(IndiNames::MOTION_WE).value(IndiNames::MOTION_WEST),
             QStringLiteral("On"));
    QCOMPARE(monitor.alarm(), shown);
    QCOMPARE(alarms, QStringList{shown});
    QCOMPARE(escalations.size(), 1);
}

// Another client's motion on the other axis, begun just after our release, goes on through the
// escalation of our stop: only the axis our stop ended is stopped again.
void EscalationFollowsTest::escalation_leaves_the_other_axis_alone()
{
    IndiServerFixture server(DEVICE, QStringLiteral(STUBBORN_MOUNT), QString(), STATS);
    Controller control(DEVICE);
    start_watched(server, control, QStringLiteral("1"), QStringLiteral("0"));
    if (QTest::currentTestFailed())
        return;
    QSignalSpy escalations(control.safety().watchdog(), &StopWatchdog::stop_not_taken);

    control.proxy().move_west();
    control.note_state(CaptureState::West);
    QVERIFY(server.wait_for(IndiNames::MOTION_WE, IndiNames::MOTION_WEST, QStringLiteral("On")));
    control.proxy().stop();
    control.note_state(CaptureState::Stopped);
    QTest::qWait(300);
    server.set_property(QStringLiteral("TELESCOPE_MOTION_NS.MOTION_NORTH=On"));

    QTRY_COMPARE_WITH_TIMEOUT(escalations.size(), 1, WAIT_MS);
    QCOMPARE(escalations.first().at(1).toString(), IndiNames::MOTION_WE);
    QVERIFY(server.wait_for(IndiNames::MOTION_WE, IndiNames::MOTION_WEST, QStringLiteral("Off")));
    QTest::qWait(500);
    const QString north =
        server.property(IndiNames::MOTION_NS).value(QStringLiteral("MOTION_NORTH"));
    server.set_property(QStringLiteral("TELESCOPE_MOTION_NS.MOTION_NORTH=Off"));
    QCOMPARE(north, QStringLiteral("On"));
}

QTEST_MAIN(EscalationFollowsTest)
#include "tst_escalationfollows.moc"
