/*
 * Runs real drivers on a fake serial mount and checks both ends of the chain: the commands that
 * arrive on the serial line and the properties that the server reports. add_drivers gives both
 * tests the same rows, and start_rig turns the current row into a mount with a server on its port.
 * The rig is local to the test, so a row starts with a fresh mount and driver. The proxy has to be
 * given the device name, which differs from row to row.
 */
#include "fakeserialmount.h"
#include "indiserverfixture.h"
#include "mount/ulvasmountproxy.h"

#include <QtTest>

#include <memory>

// Real LX200-family drivers from indi-bin, each on a fake mount behind a pseudo-terminal: what
// the proxy sends must arrive on the mount's serial line as the driver's own commands.
class TestSerialDriver : public QObject
{
    Q_OBJECT

private slots:
    void motion_reaches_serial_line_data();
    void motion_reaches_serial_line();
    void discovery_reads_driver_rates_data();
    void discovery_reads_driver_rates();

private:
    struct Rig
    {
        explicit Rig(QByteArray product) : mount(std::move(product)) {}
        FakeSerialMount mount;
        // Declared after the mount and so destroyed before it: the server goes first, while the
        // mount object that supplied its port still exists.
        std::unique_ptr<IndiServerFixture> server;
    };
    static void add_drivers();
    static std::unique_ptr<Rig> start_rig();
};

void TestSerialDriver::add_drivers()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("product");
    QTest::newRow("LX200 generic, no tracking switch")
        << "indi_lx200generic"
        << "Standard LX200" << QByteArray("Autostar");
    QTest::newRow("OnStep, with tracking switch") << "indi_lx200_OnStep"
                                                  << "LX200 OnStep" << QByteArray("On-Step");
}

std::unique_ptr<TestSerialDriver::Rig> TestSerialDriver::start_rig()
{
    QFETCH(QString, driver);
    QFETCH(QString, device);
    QFETCH(QByteArray, product);
    auto rig = std::make_unique<Rig>(product);
    // The mount has to start first, because the driver is given the path of its port.
    QString error = rig->mount.start();
    if (error.isEmpty()) {
        rig->server = std::make_unique<IndiServerFixture>(device, driver, rig->mount.port_path());
        error = rig->server->start();
    }
    // The reason is printed here because the caller sees just a null pointer, which its QVERIFY
    // turns into a failure.
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return error.isEmpty() ? std::move(rig) : nullptr;
}

void TestSerialDriver::motion_reaches_serial_line_data()
{
    add_drivers();
}

// West, then east while west moves (as with the right button pressed while the left one is
// held), then the stop. The driver would take east on a busy axis as a stop, so the west motion
// is ended first.
void TestSerialDriver::motion_reaches_serial_line()
{
    const std::unique_ptr<Rig> rig = start_rig();
    QVERIFY(rig);
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), rig->server->port());
    proxy.device_name = rig->server->device_name();
    proxy.move_west();
    QVERIFY(rig->mount.wait_for_command(QStringLiteral(":Mw#")));
    QVERIFY(rig->server->wait_for(QStringLiteral("TELESCOPE_MOTION_WE"),
                                  QStringLiteral("MOTION_WEST"), QStringLiteral("On")));

    proxy.move_east();
    QVERIFY(rig->mount.wait_for_command(QStringLiteral(":Me#")));
    QVERIFY(rig->server->wait_for(QStringLiteral("TELESCOPE_MOTION_WE"),
                                  QStringLiteral("MOTION_EAST"), QStringLiteral("On")));
    QCOMPARE(rig->server->property_state(QStringLiteral("TELESCOPE_MOTION_WE")),
             QStringLiteral("Busy"));
    const QStringList line = rig->mount.commands_without_polls();
    // Whatever the driver sent while connecting is cut off before the first :Mw#. The rest must
    // match exactly, so a missing :Qw# or a second stop fails the test.
    QCOMPARE(line.mid(line.indexOf(QStringLiteral(":Mw#"))),
             (QStringList{QStringLiteral(":Mw#"), QStringLiteral(":Qw#"), QStringLiteral(":Me#")}));

    proxy.stop();
    QVERIFY(rig->mount.wait_for_command(QStringLiteral(":Qe#")));
    QVERIFY(rig->server->wait_for(QStringLiteral("TELESCOPE_MOTION_WE"),
                                  QStringLiteral("MOTION_EAST"), QStringLiteral("Off")));
}

void TestSerialDriver::discovery_reads_driver_rates_data()
{
    add_drivers();
}

void TestSerialDriver::discovery_reads_driver_rates()
{
    const std::unique_ptr<Rig> rig = start_rig();
    QVERIFY(rig);
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), rig->server->port());
    proxy.device_name = rig->server->device_name();
    proxy.fetch_slew_rates();
    const QMap<QString, QString> rates = rig->server->property("TELESCOPE_SLEW_RATE");
    // A sorted copy, because the map gives its keys in ascending order. The proxy's own list keeps
    // its order, which current_rate_idx refers to below.
    QStringList names = proxy.slew_rate_names;
    names.sort();
    QCOMPARE(names, QStringList(rates.keys()));
    QCOMPARE(rates.value(proxy.slew_rate_names.at(proxy.current_rate_idx)), QStringLiteral("On"));
}

QTEST_GUILESS_MAIN(TestSerialDriver)
#include "tst_serialdriver.moc"
