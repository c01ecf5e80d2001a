/*
 * Starts a driver under a local INDI server, watches it with a DeviceWatch and moves it through an
 * UlvasMountProxy. The start order matters: the fake mount provides the port path for the server,
 * and the server the port for the watch and the proxy. The proxy is not given the watch, so the
 * motion has to show up in the watch's own reports.
 */
#include "fakeserialmount.h"
#include "indiserverfixture.h"
#include "mount/ulvasmountproxy.h"
#include "reportrecorder.h"
#include "watch/devicewatch.h"

#include <QtTest>
#include <memory>

// Real LX200-family drivers from indi-bin, each on a fake mount behind a pseudo-terminal: the
// watch sees whether the driver has a tracking switch, and the motion our commands start and stop.
class TestWatchSerialDriver : public QObject
{
    Q_OBJECT

private slots:
    void watches_driver_data();
    void watches_driver();
};

void TestWatchSerialDriver::watches_driver_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("product");
    // Whether a tracking switch is expected to exist at all, not whether it is on.
    QTest::addColumn<bool>("tracking");
    QTest::newRow("LX200 generic, no tracking switch")
        << "indi_lx200generic"
        << "Standard LX200" << QByteArray("Autostar") << false;
    QTest::newRow("OnStep, with tracking switch")
        << "indi_lx200_OnStep"
        << "LX200 OnStep" << QByteArray("On-Step") << true;
}

void TestWatchSerialDriver::watches_driver()
{
    QFETCH(QString, driver);
    QFETCH(QString, device);
    QFETCH(QByteArray, product);
    QFETCH(bool, tracking);
    FakeSerialMount mount(product);
    QString error = mount.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    IndiServerFixture server(device, driver, mount.port_path());
    error = server.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));

    DeviceWatch watch(QStringLiteral("127.0.0.1"), server.port(), device);
    ReportRecorder reports(watch);
    watch.start();
    // A missing tracking switch can be told only once the definitions have settled, which
    // holds_definitions() includes; checked sooner, it might merely not have arrived yet.
    QVERIFY(reports.wait_for([](const DeviceReport &r) { return r.holds_definitions(); }, 20000));
    QCOMPARE(reports.last().tracking.has_value(), tracking);
    QVERIFY(reports.last().has_motion());

    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port(), device);
    proxy.move_west();
    QVERIFY(reports.wait_for([](const DeviceReport &r) {
        // The switch name alone is not enough: moving() also rules out an axis whose state is Idle
        // or Alert.
        return r.west_east && r.west_east->moving() && r.west_east->on == "MOTION_WEST";
    }));
    proxy.stop();
    QVERIFY(reports.wait_for([](const DeviceReport &r) { return !r.moving(); }));
}

QTEST_GUILESS_MAIN(TestWatchSerialDriver)
#include "tst_watchserialdriver.moc"
