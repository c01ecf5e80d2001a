// Listing the mounts a server knows: the real simulator, and a scripted server for answers with
// several devices, split or cut-off definitions, silence and floods.
#include "closedport.h"
#include "fakeindiserver.h"
#include "indiserverfixture.h"
#include "mount/discovery/devicelistquery.h"

#include <QElapsedTimer>
#include <QtTest>

using Script = QList<FakeIndiServer::Step>;
Q_DECLARE_METATYPE(Script)

namespace {

QByteArray vector(const QByteArray &kind, const QByteArray &device, const QByteArray &name)
{
    return "<def" + kind + "Vector device=" + device + " name=\"" + name +
           "\" label=\"x\" group=\"Main Control\" state=\"Idle\" perm=\"rw\">\n"
           "    <def" +
           kind + " name=\"A\" label=\"a\">\nOff\n    </def" + kind + ">\n</def" + kind +
           "Vector>\n";
}

QByteArray motion(const QByteArray &device)
{
    return vector("Switch", device, "TELESCOPE_MOTION_NS");
}

const QByteArray CCD = vector("Number", "\"CCD Simulator\"", "CCD_EXPOSURE") +
                       vector("Switch", "\"CCD Simulator\"", "CONNECTION");

} // namespace

class TestDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void lists_mounts_data();
    void lists_mounts();
    void lists_focusers_data();
    void lists_focusers();
    void asks_for_every_property();
    void quiet_server_ends_the_read_early();
    void silent_server_gives_nothing_within_the_limit();
    void refused_connection_reports_at_once();
    void flood_stops_at_the_cap();
    void real_simulator_is_listed();
};

void TestDeviceList::lists_mounts_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QStringList>("mounts");

    using F = FakeIndiServer;
    const QByteArray mount_a = motion("\"Mount A\"");
    QTest::newRow("only devices with north-south motion, in the server's order")
        << Script{F::send(CCD + vector("Switch", "\"Mount B\"", "CONNECTION") +
                          motion("\"Mount B\"") + vector("Text", "\"Focuser\"", "DRIVER_INFO") +
                          mount_a)}
        << QStringList{"Mount B", "Mount A"};
    QTest::newRow("a mount defined twice is listed once")
        << Script{F::send(mount_a + mount_a + motion("\"Mount C\""))}
        << QStringList{"Mount A", "Mount C"};
    QTest::newRow("definitions split across segments, interleaved with updates")
        << Script{F::send(mount_a.left(30)), F::pause(100),
                  F::send(mount_a.mid(30) + "<setNumberVector device=\"Mount A\" name=\"EQ\">"),
                  F::pause(100),
                  F::send("<oneNumber name=\"RA\">1</oneNumber></setNumberVector>" +
                          motion("'Mount \"D\" &amp; &lt;E&gt;'"))}
        << QStringList{"Mount A", "Mount \"D\" & <E>"};
    QTest::newRow("a definition cut off at the end is not counted")
        << Script{F::send(mount_a + "<defSwitchVector device=\"Mount F\" name=\"TELESCOPE_MOTI")}
        << QStringList{"Mount A"};
    QTest::newRow("an update naming the property is no definition")
        << Script{F::send("<setSwitchVector device=\"Mount G\" name=\"TELESCOPE_MOTION_NS\">"
                          "<oneSwitch name=\"MOTION_NORTH\">Off</oneSwitch></setSwitchVector>" +
                          CCD)}
        << QStringList{};
    QTest::newRow("a start tag that is no XML is skipped")
        << Script{F::send("<defSwitchVector device=\"Bad\"\" name=\"TELESCOPE_MOTION_NS\">" +
                          mount_a)}
        << QStringList{"Mount A"};
    QTest::newRow("NUL and undecodable bytes are dropped, not the rest of the answer")
        << Script{F::send(QByteArray("\0\xff", 2) + mount_a + QByteArray("\0", 1) +
                          motion("\"Mount \xffH\""))}
        << QStringList{"Mount A", "Mount H"};
    QTest::newRow("an undecodable byte before a quote opens the value all the same")
        << Script{F::send(motion("\xeb\"Mount >M\"") + mount_a)}
        << QStringList{"Mount >M", "Mount A"};
    QTest::newRow("a device name holding > is listed")
        << Script{F::send(motion("\"Mount >I\"") + motion("'Mount J>'") + mount_a)}
        << QStringList{"Mount >I", "Mount J>", "Mount A"};
    QTest::newRow("definitions inside a comment or CDATA are not listed")
        << Script{F::send("<!-- " + motion("\"Ghost\"") + " -->" + mount_a + "<![CDATA[" +
                          motion("\"Ghost 2\"") + "]]>" + motion("\"Mount K\""))}
        << QStringList{"Mount A", "Mount K"};
    QTest::newRow("another device's value never closed does not hide the mounts after it")
        << Script{F::send("<defTextVector device=\"Focuser\" name=\"X\" label=\"x>\n" + mount_a +
                          motion("\"Mount L\""))}
        << QStringList{"Mount A", "Mount L"};
    QTest::newRow("a definition that is no XML inside is skipped whole")
        << Script{F::send(QByteArray(motion("\"Bad\"")).replace("</defSwitch>", "</defSwitc>") +
                          mount_a)}
        << QStringList{"Mount A"};
    QTest::newRow("server closes after its definitions")
        << Script{F::send(CCD + mount_a), F::close()} << QStringList{"Mount A"};
}

void TestDeviceList::lists_mounts()
{
    QFETCH(Script, script);
    QFETCH(QStringList, mounts);
    FakeIndiServer server(script);
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port(), 2.0);
    QCOMPARE(list.error, QString());
    QCOMPARE(list.mounts, mounts);
}

void TestDeviceList::lists_focusers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("focusers");
    QTest::addColumn<QStringList>("mounts");
    const QByteArray mount_a = motion("\"Mount A\"");
    QTest::newRow("by any of their motion properties, in the server's order")
        << vector("Number", "\"F2\"", "REL_FOCUS_POSITION") + CCD + mount_a +
               vector("Switch", "\"F1\"", "FOCUS_MOTION") +
               vector("Number", "\"F3\"", "FOCUS_TIMER")
        << QStringList{"F2", "F1", "F3"} << QStringList{"Mount A"};
    QTest::newRow("a focuser defining all of them is listed once")
        << vector("Switch", "\"F1\"", "FOCUS_MOTION") +
               vector("Number", "\"F1\"", "REL_FOCUS_POSITION") +
               vector("Number", "\"F1\"", "FOCUS_TIMER")
        << QStringList{"F1"} << QStringList{};
    QTest::newRow("a position alone is no focuser to step")
        << vector("Number", "\"F4\"", "ABS_FOCUS_POSITION") << QStringList{} << QStringList{};
    QTest::newRow("a mount with a focuser of its own is in both lists")
        << mount_a + vector("Switch", "\"Mount A\"", "FOCUS_MOTION") << QStringList{"Mount A"}
        << QStringList{"Mount A"};
}

void TestDeviceList::lists_focusers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, focusers);
    QFETCH(QStringList, mounts);
    QCOMPARE(DeviceListQuery::focusers_in(answer), focusers);
    QCOMPARE(DeviceListQuery::mounts_in(answer), mounts);
}

void TestDeviceList::asks_for_every_property()
{
    FakeIndiServer server({FakeIndiServer::send(motion("\"M\""))});
    DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port(), 1.0);
    QTRY_COMPARE(server.query(), QByteArray("<getProperties version=\"1.7\"/>\n"));
}

// A server that keeps the connection open after its definitions must not hold the caller for
// the whole limit.
void TestDeviceList::quiet_server_ends_the_read_early()
{
    FakeIndiServer server({FakeIndiServer::send(motion("\"M\"")), FakeIndiServer::pause(60000)});
    QElapsedTimer timer;
    timer.start();
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port(), 60.0);
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(list.mounts, QStringList{"M"});
}

void TestDeviceList::silent_server_gives_nothing_within_the_limit()
{
    FakeIndiServer server({});
    QElapsedTimer timer;
    timer.start();
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port(), 1.0);
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(list.mounts, QStringList());
    QCOMPARE(list.error, QString());
}

void TestDeviceList::refused_connection_reports_at_once()
{
    ClosedPort closed;
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), closed.port());
    QCOMPARE(list.error, QStringLiteral("Connection refused"));
    QCOMPARE(list.mounts, QStringList());
}

void TestDeviceList::flood_stops_at_the_cap()
{
    // Definitions keep coming, so neither the quiet end nor the limit stops the read.
    FakeIndiServer server({FakeIndiServer::send(motion("\"First\"")),
                           FakeIndiServer::flood(vector("Text", "\"Spam\"", "X"))});
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port(), 600.0);
    QCOMPARE(list.mounts, QStringList{"First"});
    QTRY_VERIFY(server.query().size() > 0);
    QVERIFY2(server.bytes_flooded() < 64 * DeviceListQuery::MAX_ANSWER_BYTES,
             qPrintable(QString::number(server.bytes_flooded())));
}

void TestDeviceList::real_simulator_is_listed()
{
    IndiServerFixture server(QStringLiteral("EQ Mount Test"));
    const QString error = server.start();
    if (!error.isEmpty())
        QFAIL(qPrintable(error));
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port());
    QCOMPARE(list.error, QString());
    QCOMPARE(list.mounts, QStringList{server.device_name()});
}

QTEST_GUILESS_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
