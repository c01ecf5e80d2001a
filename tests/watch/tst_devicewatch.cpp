/*
 * Runs a DeviceWatch against a live indiserver and checks the DeviceReports it emits. One server
 * serves the whole run, while init() gives each test a fresh watch and recorder and waits until
 * the definitions are held, so test bodies start from a known point. Tests change the mount
 * through the fixture, as a second client, then wait for a report that satisfies a predicate.
 * Server and simulator state carry over between tests, so one that disconnects, stops or pauses
 * has to undo it. Tests needing another host or device name build their own watch beside the
 * shared one.
 */
#include "indiserverfixture.h"
#include "ipv6relay.h"
#include "reportrecorder.h"
#include "watch/devicewatch.h"

#include <QtTest>
#include <memory>

using Check = std::function<bool(const DeviceReport &)>;
// QTest data columns hold their values through the meta-type system, so addColumn<Check> and
// QFETCH need this declaration before them.
Q_DECLARE_METATYPE(Check)

// Against the real indiserver and telescope simulator: what the mount reports reaches the window,
// also when another client changes it.
class TestDeviceWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void holds_the_definitions_once_settled();
    void reports_the_pier_side_the_driver_reports();
    void sees_changes_by_another_client_data();
    void sees_changes_by_another_client();
    void sees_the_driver_disconnected();
    void tells_device_not_on_server();
    void reconnects_when_server_returns();
    void gives_up_on_a_server_that_stops_answering();
    void keeps_a_quiet_link_to_a_server_that_answers();
    void watches_over_ipv6_data();
    void watches_over_ipv6();

private:
    IndiServerFixture m_server;
    std::unique_ptr<DeviceWatch> m_watch;
    std::unique_ptr<ReportRecorder> m_reports;
};

void TestDeviceWatch::initTestCase()
{
    const QString error = m_server.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDeviceWatch::init()
{
    m_watch = std::make_unique<DeviceWatch>(QStringLiteral("127.0.0.1"), m_server.port(),
                                            m_server.device_name());
    // The recorder is attached before start(), so the first reports cannot slip past it.
    m_reports = std::make_unique<ReportRecorder>(*m_watch);
    m_watch->start();
    QVERIFY(m_reports->wait_for([](const DeviceReport &r) { return r.holds_definitions(); }));
}

void TestDeviceWatch::cleanup()
{
    // The recorder was built on *m_watch, so it goes first and does not outlive the watch.
    m_reports.reset();
    m_watch.reset();
}

void TestDeviceWatch::holds_the_definitions_once_settled()
{
    const DeviceReport &report = m_reports->last();
    QCOMPARE(report.link, DeviceReport::Link::Connected);
    QVERIFY(report.device_known);
    // Compared as an optional, so a connection state that is still unknown fails just as false
    // does.
    QCOMPARE(report.driver_connected, std::optional<bool>(true));
    QVERIFY(report.north_south && report.west_east);
    QCOMPARE(report.rate_names, (QStringList{"1x", "2x", "3x", "4x"}));
    QCOMPARE(report.rate_labels, (QStringList{"Guide", "Centering", "Find", "Max"}));
    // The selected rate depends on what the server holds, so no fixed index is expected: if 4x is
    // On there, rate_index must be 3, which gives "4x".
    QCOMPARE(report.rate_names.value(report.rate_index),
             m_server.property(QStringLiteral("TELESCOPE_SLEW_RATE")).key(QStringLiteral("On")));
    QVERIFY(report.tracking.has_value());
    QVERIFY(report.parked.has_value());
    QVERIFY(report.ra_hours && report.dec_degrees);
}

// Debian's simulator (indi-bin 1.9.9) defines the pier side: the watch reads the side that
// another client reads.
void TestDeviceWatch::reports_the_pier_side_the_driver_reports()
{
    const QMap<QString, QString> pier = m_server.property(QStringLiteral("TELESCOPE_PIER_SIDE"));
    // key() looks up the element whose value is On. The prefix check keeps an empty result from
    // falling through to West below.
    QVERIFY2(pier.key(QStringLiteral("On")).startsWith(QLatin1String("PIER_")),
             qPrintable(QStringList(pier.keys()).join(' ')));
    const DeviceReport::PierSide side = pier.key(QStringLiteral("On")) == "PIER_EAST"
                                            ? DeviceReport::PierSide::East
                                            : DeviceReport::PierSide::West;
    QVERIFY(m_reports->wait_for([side](const DeviceReport &r) { return r.pier_side == side; }));
}

void TestDeviceWatch::sees_changes_by_another_client_data()
{
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<Check>("check");

    // Rows run in this order on the same simulator: "stopped" ends the motion that "moving west"
    // began, and "unparked" releases the mount for later tests.
    QTest::newRow("tracking switched on")
        << QStringList{"TELESCOPE_TRACK_STATE.TRACK_ON=On"}
        << Check([](const DeviceReport &r) { return r.tracking == true; });
    // An empty optional is not equal to false, so a report that does not know the tracking state
    // cannot pass here.
    QTest::newRow("tracking switched off")
        << QStringList{"TELESCOPE_TRACK_STATE.TRACK_OFF=On"}
        << Check([](const DeviceReport &r) { return r.tracking == false; });
    // The index counts from zero in the order 1x, 2x, 3x, 4x, so 4x is 3.
    QTest::newRow("slew rate set to Max")
        << QStringList{"TELESCOPE_SLEW_RATE.4x=On"}
        << Check([](const DeviceReport &r) { return r.rate_index == 3; });
    QTest::newRow("slew rate set to Guide")
        << QStringList{"TELESCOPE_SLEW_RATE.1x=On"}
        << Check([](const DeviceReport &r) { return r.rate_index == 0; });
    QTest::newRow("moving west") << QStringList{"TELESCOPE_MOTION_WE.MOTION_WEST=On"}
                                 << Check([](const DeviceReport &r) {
                                        // Motion alone is not enough; the active element must also
                                        // be the western one.
                                        return r.moving() &&
                                               r.west_east->on == QLatin1String("MOTION_WEST");
                                    });
    QTest::newRow("stopped") << QStringList{"TELESCOPE_MOTION_WE.MOTION_WEST=Off"}
                             << Check([](const DeviceReport &r) { return !r.moving(); });
    QTest::newRow("parked") << QStringList{"TELESCOPE_PARK.PARK=On"}
                            << Check([](const DeviceReport &r) { return r.parked == true; });
    QTest::newRow("unparked") << QStringList{"TELESCOPE_PARK.UNPARK=On"}
                              << Check([](const DeviceReport &r) { return r.parked == false; });
}

void TestDeviceWatch::sees_changes_by_another_client()
{
    QFETCH(QStringList, assignments);
    QFETCH(Check, check);
    for (const QString &assignment : qAsConst(assignments))
        m_server.set_property(assignment);
    // One limit of 30 s covers every row, including the one that parks the mount.
    QVERIFY(m_reports->wait_for(check, 30000));
}

void TestDeviceWatch::sees_the_driver_disconnected()
{
    m_server.set_property(QStringLiteral("CONNECTION.DISCONNECT=On"));
    // The outcome is kept and verified only after reconnecting, because a failing QVERIFY returns
    // at once and would leave the driver disconnected for the tests that follow.
    const bool seen = m_reports->wait_for([](const DeviceReport &r) {
        return r.device_known && r.driver_connected == false && !r.has_motion();
    });
    m_server.set_property(QStringLiteral("CONNECTION.CONNECT=On"));
    QVERIFY(seen);
    QVERIFY(m_reports->wait_for([](const DeviceReport &r) { return r.holds_definitions(); }));
}

void TestDeviceWatch::tells_device_not_on_server()
{
    DeviceWatch watch(QStringLiteral("127.0.0.1"), m_server.port(), QStringLiteral("Nobody"));
    ReportRecorder reports(watch);
    watch.start();
    // Before the report settles, an unknown device may only mean that nothing has arrived yet, so
    // settled is required too.
    QVERIFY(reports.wait_for([](const DeviceReport &r) {
        return r.link == DeviceReport::Link::Connected && r.settled && !r.device_known;
    }));
}

void TestDeviceWatch::reconnects_when_server_returns()
{
    m_server.stop();
    QVERIFY(m_reports->wait_for([](const DeviceReport &r) {
        return r.link == DeviceReport::Link::Lost && r.retry_seconds >= 1 && !r.device_known;
    }));
    // The watch keeps the port it was given in init(), so it can only find the server again on
    // that same port.
    const QString error = m_server.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(
        m_reports->wait_for([](const DeviceReport &r) { return r.holds_definitions(); }, 40000));
}

// A stopped server process still has its kernel acknowledge every segment: TCP alone never
// tells. The state it last sent must not pass for the current one.
void TestDeviceWatch::gives_up_on_a_server_that_stops_answering()
{
    m_server.pause();
    const bool lost = m_reports->wait_for(
        [](const DeviceReport &r) {
            return r.link == DeviceReport::Link::Lost && !r.link_error.isEmpty() &&
                   !r.holds_definitions() && !r.device_known;
        },
        30000);
    // Resumed before the verdict is checked, since a failed check returns early and would leave
    // the server paused for the next init().
    m_server.resume();
    QVERIFY(lost);
    QVERIFY(
        m_reports->wait_for([](const DeviceReport &r) { return r.holds_definitions(); }, 40000));
}

// A server without the device sends nothing about it; being asked, it still answers, so the
// link stays up and the device is reported missing, not the server silent.
void TestDeviceWatch::keeps_a_quiet_link_to_a_server_that_answers()
{
    DeviceWatch watch(QStringLiteral("127.0.0.1"), m_server.port(), QStringLiteral("Nobody"));
    ReportRecorder reports(watch);
    int losses = 0;
    // Counts every report of a lost link, so even a brief loss followed by a reconnection shows.
    connect(&watch, &DeviceWatch::report_changed, this,
            [&](const DeviceReport &r) { losses += r.link == DeviceReport::Link::Lost; });
    watch.start();
    // Long enough for the silence before a probe and the full time allowed for its answer, plus 5
    // s of margin.
    const int quiet_ms = DeviceWatch::PROBE_AFTER_MS + DeviceWatch::ANSWER_LIMIT_MS + 5000;
    // Success here means the wait times out, so a passing run always takes the whole of quiet_ms.
    QVERIFY(!reports.wait_for(
        [](const DeviceReport &r) { return r.link == DeviceReport::Link::Lost; }, quiet_ms));
    QCOMPARE(losses, 0);
    QVERIFY(reports.last().settled && !reports.last().device_known);
    QVERIFY(reports.last().server_heard);
}

void TestDeviceWatch::watches_over_ipv6_data()
{
    // The host goes to the watch exactly as written, so both spellings must lead to the same
    // address.
    QTest::addColumn<QString>("host");
    QTest::newRow("bare") << QStringLiteral("::1");
    QTest::newRow("in brackets") << QStringLiteral("[::1]");
}

void TestDeviceWatch::watches_over_ipv6()
{
    QFETCH(QString, host);
    // The relay offers an IPv6 port in front of the fixture's server; port 0 means there is none
    // to connect to, and the row is skipped.
    Ipv6Relay relay(m_server.port());
    if (relay.port() == 0)
        QSKIP("no IPv6 loopback on this machine");
    DeviceWatch watch(host, relay.port(), m_server.device_name());
    ReportRecorder reports(watch);
    watch.start();
    QVERIFY2(reports.wait_for([](const DeviceReport &r) { return r.holds_definitions(); }),
             qPrintable(reports.last().link_error));
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDeviceWatch)
#include "tst_devicewatch.moc"
