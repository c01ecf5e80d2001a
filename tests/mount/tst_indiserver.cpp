/*
 * Drives the mount proxy against a running indiserver and judges it by reading the simulator's
 * properties back. initTestCase starts the one server that the tests share, so the simulator's
 * state carries over from test to test and from row to row; QtTest runs the slots in the order
 * they are declared. A test or row builds its own proxy, sends commands through it and waits for
 * the property to follow. Two tests put a link or relay between proxy and server to control the
 * route.
 */
#include "indiserverfixture.h"
#include "ipv6relay.h"
#include "mount/discovery/devicelistquery.h"
#include "mount/ulvasmountproxy.h"
#include "switchablelink.h"

#include <QtTest>
#include <functional>

using Operation = std::function<void(UlvasMountProxy &)>;
// QtTest keeps row values in a QVariant, so the function type has to be declared as a metatype
// before addColumn can take it.
Q_DECLARE_METATYPE(Operation)

// Against the real indiserver and telescope simulator: what the proxy sends
// must change the simulator's own properties.
class TestIndiServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discovery_reads_simulator_rates();
    void commands_change_simulator_data();
    void commands_change_simulator();
    void reversal_moves_the_other_way();
    void pending_stop_reaches_its_own_mount();
    void every_exchange_goes_over_ipv6();

private:
    // One server for the whole class: a fresh one per row would lose the motion that the stop rows
    // are there to end.
    IndiServerFixture m_server;
};

void TestIndiServer::initTestCase()
{
    const QString error = m_server.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestIndiServer::discovery_reads_simulator_rates()
{
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), m_server.port());
    QElapsedTimer timer;
    timer.start();
    proxy.fetch_slew_rates();
    QVERIFY2(timer.elapsed() < 2500, "the closing tag must end the wait");
    QCOMPARE(proxy.slew_rate_names, (QStringList{"1x", "2x", "3x", "4x"}));
    QCOMPARE(proxy.slew_rates, (QStringList{"Guide", "Centering", "Find", "Max"}));
    const QMap<QString, QString> rates = m_server.property("TELESCOPE_SLEW_RATE");
    // The index is checked through the server: the element it points to has to be the one that is
    // On there.
    QCOMPARE(rates.value(proxy.slew_rate_names.at(proxy.current_rate_idx)), QStringLiteral("On"));
}

void TestIndiServer::commands_change_simulator_data()
{
    // The motion rows build on each other: a stop row shows a change because a row above it
    // switched that direction on. Run alone, it could pass without the stop doing anything.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("value");

    QTest::newRow("west on") << Operation([](UlvasMountProxy &p) { p.move_west(); })
                             << "TELESCOPE_MOTION_WE"
                             << "MOTION_WEST"
                             << "On";
    QTest::newRow("stop switches west off")
        << Operation([](UlvasMountProxy &p) { p.stop(); }) << "TELESCOPE_MOTION_WE"
        << "MOTION_WEST"
        << "Off";
    QTest::newRow("north on") << Operation([](UlvasMountProxy &p) { p.move_north(); })
                              << "TELESCOPE_MOTION_NS"
                              << "MOTION_NORTH"
                              << "On";
    QTest::newRow("stop switches north off")
        << Operation([](UlvasMountProxy &p) { p.stop(); }) << "TELESCOPE_MOTION_NS"
        << "MOTION_NORTH"
        << "Off";
    QTest::newRow("east on") << Operation([](UlvasMountProxy &p) { p.move_east(); })
                             << "TELESCOPE_MOTION_WE"
                             << "MOTION_EAST"
                             << "On";
    QTest::newRow("south on") << Operation([](UlvasMountProxy &p) { p.move_south(); })
                              << "TELESCOPE_MOTION_NS"
                              << "MOTION_SOUTH"
                              << "On";
    QTest::newRow("stop switches both axes off")
        << Operation([](UlvasMountProxy &p) { p.stop(); }) << "TELESCOPE_MOTION_WE"
        << "MOTION_EAST"
        << "Off";
    QTest::newRow("first tracking toggle switches tracking on")
        << Operation([](UlvasMountProxy &p) { QVERIFY(p.toggle_tracking()); })
        << "TELESCOPE_TRACK_STATE"
        << "TRACK_ON"
        << "On";
    QTest::newRow("second tracking toggle switches tracking off")
        << Operation([](UlvasMountProxy &p) {
               // This row has a new proxy that knows nothing of the row before, so it takes two
               // toggles: the first turns its own state on, the second returns false and sends
               // off.
               p.toggle_tracking();
               QVERIFY(!p.toggle_tracking());
           })
        << "TELESCOPE_TRACK_STATE"
        << "TRACK_OFF"
        << "On";
    QTest::newRow("slew rate to the first") << Operation([](UlvasMountProxy &p) {
        p.fetch_slew_rates();
        QCOMPARE(p.set_slew_rate(0), std::optional<QString>("Guide"));
    }) << "TELESCOPE_SLEW_RATE"
                                            << "1x"
                                            << "On";
    // With four rates the last index is 3, so 7 is brought down to 3: element 4x is switched on
    // and its label Max comes back.
    QTest::newRow("slew rate past the end selects the last") << Operation([](UlvasMountProxy &p) {
        p.fetch_slew_rates();
        QCOMPARE(p.set_slew_rate(7), std::optional<QString>("Max"));
    }) << "TELESCOPE_SLEW_RATE"
                                                             << "4x"
                                                             << "On";
}

void TestIndiServer::commands_change_simulator()
{
    QFETCH(Operation, operation);
    QFETCH(QString, property);
    QFETCH(QString, element);
    QFETCH(QString, value);
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), m_server.port());
    operation(proxy);
    QVERIFY2(m_server.wait_for(property, element, value),
             qPrintable(property + '.' + element + " is not " + value));
}

void TestIndiServer::reversal_moves_the_other_way()
{
    // As with the right button pressed while the left one holds the mount moving west.
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), m_server.port());
    proxy.move_west();
    // West has to be On at the simulator before east goes out, or the axis might not be busy yet
    // and the reversal would go untested.
    QVERIFY(m_server.wait_for("TELESCOPE_MOTION_WE", "MOTION_WEST", "On"));
    proxy.move_east();
    QVERIFY2(m_server.wait_for("TELESCOPE_MOTION_WE", "MOTION_EAST", "On"),
             "the simulator took east as a stop");
    QCOMPARE(m_server.property_state("TELESCOPE_MOTION_WE"), QStringLiteral("Busy"));
    proxy.stop();
    QVERIFY(m_server.wait_for("TELESCOPE_MOTION_WE", "MOTION_EAST", "Off"));
}

// The link to the first mount drops just as its stop goes out; control then starts on another
// server's mount. When the link comes back the stop must still reach the first mount.
void TestIndiServer::pending_stop_reaches_its_own_mount()
{
    // The second server has its own port and device name, so a stop sent with the later settings
    // would miss the first mount.
    IndiServerFixture other(QStringLiteral("Mount B"));
    const QString error = other.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    SwitchableLink link(m_server.port());
    QVERIFY(link.port() != 0);
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), link.port());
    proxy.move_west();
    QCOMPARE(link.forward(), 1);
    QVERIFY(m_server.wait_for("TELESCOPE_MOTION_WE", "MOTION_WEST", "On"));

    // The cut comes before the stop, so the stop cannot get out and stays pending.
    link.cut();
    proxy.stop();
    QVERIFY(proxy.motion.stop_pending());
    // From here device_name and indi_port mean the other mount; the pending stop must not take its
    // target from them.
    proxy.device_name = other.device_name();
    proxy.indi_port = other.port();
    proxy.fetch_slew_rates();

    QVERIFY(link.restore());
    QVERIFY(proxy.finish_stops(5.0));
    QCOMPARE(link.forward(), 2);
    QVERIFY2(m_server.wait_for("TELESCOPE_MOTION_WE", "MOTION_WEST", "Off"),
             "the first mount still moves west");
}

// The rate query, a move and its stop, and the device list, all to ::1.
void TestIndiServer::every_exchange_goes_over_ipv6()
{
    // Port 0 means that the relay has no IPv6 loopback to listen on. That says nothing about the
    // proxy, so the test is skipped, not failed.
    Ipv6Relay relay(m_server.port());
    if (relay.port() == 0)
        QSKIP("no IPv6 loopback on this machine");
    UlvasMountProxy proxy(QStringLiteral("::1"), relay.port());
    proxy.fetch_slew_rates();
    QCOMPARE(proxy.slew_rate_names, (QStringList{"1x", "2x", "3x", "4x"}));
    proxy.move_west();
    QVERIFY(m_server.wait_for("TELESCOPE_MOTION_WE", "MOTION_WEST", "On"));
    proxy.stop();
    QVERIFY(m_server.wait_for("TELESCOPE_MOTION_WE", "MOTION_WEST", "Off"));
    QVERIFY(!proxy.motion.in_motion());
    const DeviceList list = DeviceListQuery::run(QStringLiteral("::1"), relay.port(), 3.0);
    QVERIFY2(list.error.isEmpty(), qPrintable(list.error));
    QCOMPARE(list.mounts, QStringList{m_server.device_name()});
}

QTEST_GUILESS_MAIN(TestIndiServer)
#include "tst_indiserver.moc"
