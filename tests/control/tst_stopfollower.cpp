// When a stop of ours counts as not taken, with the mount's reports made by hand and time passed
// in: which motion is judged, when, and what is asked for.
#include "control/stopfollower.h"
#include "mount/indi/indinames.h"

#include <QtTest>

namespace {

const QString WEST = QStringLiteral("MOTION_WEST");
const QString NORTH = QStringLiteral("MOTION_NORTH");

DeviceReport at_rest(bool abort_defined = true)
{
    DeviceReport report;
    report.abort_defined = abort_defined;
    report.north_south = DeviceReport::Axis{QString(), QStringLiteral("Idle")};
    report.west_east = DeviceReport::Axis{QString(), QStringLiteral("Idle")};
    return report;
}

StopFollower::Note direction(const QString &axis, const QString &on)
{
    StopFollower::Note note;
    note.axis = axis;
    note.direction = on;
    return note;
}

// Our stop, delivered; ending our motion on axis in direction on, or no motion of ours.
StopFollower::Note stop(const QString &axis = QString(), const QString &on = QString())
{
    StopFollower::Note note;
    note.stop_delivered = true;
    note.ends_our_motion = !axis.isEmpty();
    note.axis = axis;
    note.direction = on;
    return note;
}

} // namespace

class StopFollowerTest final : public QObject
{
    Q_OBJECT

private slots:
    void escalates_only_our_motion_that_goes_on_data();
    void escalates_only_our_motion_that_goes_on();
    void judges_once_at_each_limit();
    void a_new_motion_ends_the_following_of_its_axis();
    void a_stop_of_no_motion_of_ours_checks_every_axis_data();
    void a_stop_of_no_motion_of_ours_checks_every_axis();
};

// What the mount reports ESCALATE_MS after our stop of our west motion.
void StopFollowerTest::escalates_only_our_motion_that_goes_on_data()
{
    QTest::addColumn<DeviceReport>("report");
    QTest::addColumn<bool>("escalated");
    DeviceReport west = at_rest();
    west.west_east = DeviceReport::Axis{WEST, QStringLiteral("Busy")};
    DeviceReport west_no_abort = west;
    west_no_abort.abort_defined = false;
    DeviceReport east = at_rest();
    east.west_east = DeviceReport::Axis{QStringLiteral("MOTION_EAST"), QStringLiteral("Busy")};
    DeviceReport north = at_rest();
    north.north_south = DeviceReport::Axis{NORTH, QStringLiteral("Busy")};
    DeviceReport slewing = at_rest();
    slewing.slewing = true;
    DeviceReport busy_idle = at_rest();
    busy_idle.west_east = DeviceReport::Axis{QString(), QStringLiteral("Busy")};
    QTest::newRow("still west, abort defined") << west << true;
    QTest::newRow("still west, no abort") << west_no_abort << true;
    QTest::newRow("stopped in time") << at_rest() << false;
    QTest::newRow("east: another program's motion") << east << false;
    QTest::newRow("north: the other axis") << north << false;
    QTest::newRow("a slew to a target") << slewing << false;
    QTest::newRow("busy with no switch on") << busy_idle << false;
}

void StopFollowerTest::escalates_only_our_motion_that_goes_on()
{
    QFETCH(DeviceReport, report);
    QFETCH(bool, escalated);
    StopFollower follower;
    follower.note(direction(IndiNames::MOTION_WE, WEST), 0);
    follower.note(stop(IndiNames::MOTION_WE, WEST), 100);
    follower.take_report(report);
    QCOMPARE(follower.due_ms(), std::optional<qint64>(100 + StopFollower::ESCALATE_MS));
    const StopFollower::Verdict verdict = follower.judge(100 + StopFollower::ESCALATE_MS);
    QCOMPARE(verdict.escalate, escalated ? QStringList{IndiNames::MOTION_WE} : QStringList());
    QCOMPARE(verdict.abort, report.abort_defined);
    QVERIFY(!verdict.still_moving);
}

// Nothing before its time; the escalation once at ESCALATE_MS, the warning once at
// STOP_CHECK_MS; then nothing is followed.
void StopFollowerTest::judges_once_at_each_limit()
{
    StopFollower follower;
    DeviceReport west = at_rest();
    west.west_east = DeviceReport::Axis{WEST, QStringLiteral("Busy")};
    follower.take_report(west);
    follower.note(stop(IndiNames::MOTION_WE, WEST), 0);
    QVERIFY(follower.judge(StopFollower::ESCALATE_MS - 1).escalate.isEmpty());
    QCOMPARE(follower.judge(StopFollower::ESCALATE_MS).escalate.size(), 1);
    QVERIFY(follower.judge(StopFollower::ESCALATE_MS + 1).escalate.isEmpty());
    QCOMPARE(follower.due_ms(), std::optional<qint64>(StopFollower::STOP_CHECK_MS));
    QVERIFY(!follower.judge(StopFollower::STOP_CHECK_MS - 1).still_moving);
    const StopFollower::Verdict last = follower.judge(StopFollower::STOP_CHECK_MS);
    QVERIFY(last.still_moving);
    QVERIFY(last.escalate.isEmpty());
    QCOMPARE(follower.due_ms(), std::nullopt);
}

// A press on the axis after our stop starts a motion of its own, which its release stops: the
// old stop is no longer judged. The other axis's stop still is.
void StopFollowerTest::a_new_motion_ends_the_following_of_its_axis()
{
    StopFollower follower;
    DeviceReport both = at_rest();
    both.west_east = DeviceReport::Axis{WEST, QStringLiteral("Busy")};
    both.north_south = DeviceReport::Axis{NORTH, QStringLiteral("Busy")};
    follower.take_report(both);
    follower.note(stop(IndiNames::MOTION_WE, WEST), 0);
    follower.note(stop(IndiNames::MOTION_NS, NORTH), 10);
    follower.note(direction(IndiNames::MOTION_WE, WEST), 500);
    const StopFollower::Verdict verdict = follower.judge(10 + StopFollower::ESCALATE_MS);
    QCOMPARE(verdict.escalate, QStringList{IndiNames::MOTION_NS});
}

// A stop that ended none of ours (a release after a refused press, say) is never escalated, but
// any axis still moving STOP_CHECK_MS after it is warned of.
void StopFollowerTest::a_stop_of_no_motion_of_ours_checks_every_axis_data()
{
    QTest::addColumn<DeviceReport>("report");
    QTest::addColumn<bool>("warned");
    DeviceReport north = at_rest();
    north.north_south = DeviceReport::Axis{NORTH, QStringLiteral("Busy")};
    DeviceReport slewing = at_rest();
    slewing.slewing = true;
    QTest::newRow("an axis moving") << north << true;
    QTest::newRow("at rest") << at_rest() << false;
    QTest::newRow("a slew is no motion of an axis") << slewing << false;
}

void StopFollowerTest::a_stop_of_no_motion_of_ours_checks_every_axis()
{
    QFETCH(DeviceReport, report);
    QFETCH(bool, warned);
    StopFollower follower;
    follower.take_report(report);
    follower.note(stop(), 0);
    QCOMPARE(follower.due_ms(), std::optional<qint64>(StopFollower::STOP_CHECK_MS));
    const StopFollower::Verdict verdict = follower.judge(StopFollower::STOP_CHECK_MS);
    QVERIFY(verdict.escalate.isEmpty());
    QCOMPARE(verdict.still_moving, warned);
}

QTEST_GUILESS_MAIN(StopFollowerTest)
#include "tst_stopfollower.moc"
