// Which refusal answers our command, and the stop alarms told from the mount's safety: the
// monitor alone, with the watch's reports made by hand and a clock of the test's own.
#include "control/devicemonitor.h"
#include "mount/indi/indinames.h"

#include <QtTest>

namespace {

const DeviceTarget WATCHED{QStringLiteral("127.0.0.1"), 1, QStringLiteral("Telescope Simulator")};
const QStringList MOTION{IndiNames::MOTION_NS, IndiNames::MOTION_WE};
const QString REFUSED = QStringLiteral("[WARNING] Please unpark the mount.");

// A refusal at position in the stream, about property (empty: the whole device).
void refuse(DeviceReport &report, quint64 position, const QString &property = QString())
{
    report.refusal = REFUSED;
    report.refusal_property = property;
    report.refusal_position = position;
    ++report.refusal_count;
}

} // namespace

class DeviceMonitorTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusal_matches_our_command_data();
    void refusal_matches_our_command();
    void refusal_before_the_note_of_its_command_shows_data();
    void refusal_before_the_note_of_its_command_shows();
    void refusal_counts_only_while_the_command_is_in_view();
    void order_in_the_stream_tells_within_one_report();
    void stop_not_taken_shows_until_the_axes_rest();
    void stop_not_taken_told_at_rest_goes_in_time();

private:
    qint64 m_now = 0;
    std::unique_ptr<DeviceMonitor> m_monitor;
};

// Watched, then left: the target stays, and only the test's reports count.
void DeviceMonitorTest::init()
{
    m_now = 0;
    m_monitor = std::make_unique<DeviceMonitor>(nullptr, [this] { return m_now; });
    m_monitor->watch(WATCHED);
    m_monitor->stop_watching();
}

void DeviceMonitorTest::refusal_matches_our_command_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("property");     // the refusal's; empty: the whole device
    QTest::addColumn<bool>("answered_before"); // the driver set the command's property first
    QTest::addColumn<bool>("shown");
    QTest::newRow("an alert on the property we set")
        << "rate" << IndiNames::SLEW_RATE << false << true;
    QTest::newRow("an alert on the property we set, after its first answer")
        << "rate" << IndiNames::SLEW_RATE << true << true;
    QTest::newRow("an alert on another property") << "rate" << IndiNames::PARK << false << false;
    QTest::newRow("an alert on an axis after a direction")
        << "motion" << IndiNames::MOTION_NS << false << true;
    QTest::newRow("a device warning before the driver answered")
        << "rate" << QString() << false << true;
    QTest::newRow("a device warning after the driver answered")
        << "rate" << QString() << true << false;
    QTest::newRow("a device warning after a command to another device")
        << "other device" << QString() << false << false;
    QTest::newRow("a device warning after a command to another port")
        << "other port" << QString() << false << false;
    QTest::newRow("an alert after a command to another device")
        << "other device" << IndiNames::SLEW_RATE << false << false;
}

void DeviceMonitorTest::refusal_matches_our_command()
{
    QFETCH(QString, command);
    QFETCH(QString, property);
    QFETCH(bool, answered_before);
    QFETCH(bool, shown);
    DeviceMonitor::Command sent{WATCHED,
                                command == "motion" ? MOTION : QStringList{IndiNames::SLEW_RATE}};
    if (command == "other device")
        sent.target.device = QStringLiteral("Another Mount");
    if (command == "other port")
        sent.target.port = WATCHED.port + 1;
    DeviceReport report;
    m_monitor->note_command(sent);
    m_now += 100;
    if (answered_before) {
        report.set_positions.insert(sent.properties.first(), 1);
        m_monitor->take_report(report);
    }
    refuse(report, 2, property);
    m_monitor->take_report(report);
    QCOMPARE(m_monitor->alarm(), shown ? REFUSED : QString());
}

// The watch's report of a refusal and the worker's note of the command it answers travel on two
// threads: the refusal may come first, and still counts within EARLY_ANSWER_MS.
void DeviceMonitorTest::refusal_before_the_note_of_its_command_shows_data()
{
    QTest::addColumn<qint64>("early_ms");
    QTest::addColumn<bool>("shown");
    QTest::newRow("just before") << qint64(0) << true;
    QTest::newRow("at the limit") << DeviceMonitor::EARLY_ANSWER_MS << true;
    QTest::newRow("too early") << DeviceMonitor::EARLY_ANSWER_MS + 1 << false;
}

void DeviceMonitorTest::refusal_before_the_note_of_its_command_shows()
{
    QFETCH(qint64, early_ms);
    QFETCH(bool, shown);
    m_now = 10 * DeviceMonitor::ANSWER_MS; // no command of ours in view
    DeviceReport report;
    refuse(report, 1000);
    m_monitor->take_report(report);
    m_now += early_ms;
    m_monitor->note_command({WATCHED, MOTION});
    QCOMPARE(m_monitor->alarm(), shown ? REFUSED : QString());
    // The next command clears it.
    m_monitor->note_command({WATCHED, MOTION});
    QCOMPARE(m_monitor->alarm(), QString());
}

void DeviceMonitorTest::refusal_counts_only_while_the_command_is_in_view()
{
    m_monitor->note_command({WATCHED, MOTION});
    m_now += DeviceMonitor::ANSWER_MS + 1;
    DeviceReport report;
    refuse(report, 1, IndiNames::MOTION_WE);
    m_monitor->take_report(report);
    QCOMPARE(m_monitor->alarm(), QString());
}

// The driver's answer and a warning before it reach the monitor in one report: the order in the
// stream tells, not the order in the report. A warning after the answer is someone else's.
void DeviceMonitorTest::order_in_the_stream_tells_within_one_report()
{
    DeviceReport report;
    m_monitor->note_command({WATCHED, MOTION});
    refuse(report, 500);
    report.set_positions.insert(IndiNames::MOTION_WE, 501);
    m_monitor->take_report(report);
    QCOMPARE(m_monitor->alarm(), REFUSED);
    m_monitor->note_command({WATCHED, MOTION});
    report.set_positions.insert(IndiNames::MOTION_WE, 502);
    refuse(report, 503);
    m_monitor->take_report(report);
    QCOMPARE(m_monitor->alarm(), QString());
}

// Told while the mount still moves: shown through later commands and reports of motion, until
// both axes rest.
void DeviceMonitorTest::stop_not_taken_shows_until_the_axes_rest()
{
    DeviceReport report;
    report.west_east = DeviceReport::Axis{QStringLiteral("MOTION_WEST"), QStringLiteral("Busy")};
    m_monitor->take_report(report);
    QSignalSpy changes(m_monitor.get(), &DeviceMonitor::changed);
    m_monitor->show_stop_not_taken(true);
    const QString aborted = m_monitor->alarm();
    QVERIFY(aborted.contains(QStringLiteral("ABORT (vészleállítás) elküldve")));
    QCOMPARE(changes.size(), 1);
    m_monitor->show_still_moving(); // does not replace it
    m_monitor->note_command({WATCHED, {IndiNames::TRACK_STATE}});
    report.ra_hours = 1.0;
    m_monitor->take_report(report);
    QCOMPARE(m_monitor->alarm(), aborted);
    report.west_east = DeviceReport::Axis{QString(), QStringLiteral("Busy")};
    m_monitor->take_report(report);
    QCOMPARE(m_monitor->alarm(), aborted);
    report.west_east = DeviceReport::Axis{QString(), QStringLiteral("Idle")};
    m_monitor->take_report(report);
    QCOMPARE(m_monitor->alarm(), QString());
}

// The safety's word may come after the report of rest: it is told, but not kept forever.
void DeviceMonitorTest::stop_not_taken_told_at_rest_goes_in_time()
{
    DeviceReport report;
    report.west_east = DeviceReport::Axis{QString(), QStringLiteral("Idle")};
    m_monitor->take_report(report);
    m_monitor->show_stop_not_taken(false);
    QVERIFY(m_monitor->alarm().contains(QStringLiteral("nincs ABORT parancsa")));
    QTRY_COMPARE_WITH_TIMEOUT(m_monitor->alarm(), QString(), DeviceMonitor::REFUSAL_SHOWN_MS * 2);
}

QTEST_GUILESS_MAIN(DeviceMonitorTest)
#include "tst_devicemonitor.moc"
