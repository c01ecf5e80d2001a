// Listing the mounts a server knows: the real simulator, and a scripted server for answers with
// several devices, split or cut-off definitions, silence and floods.
#include "closedport.h"
#include "fakeindiserver.h"
#include "indiserverfixture.h"
#include "mount/discovery/devicelistquery.h"

#include <QElapsedTimer>
#include <QtTest>

using Script = QList<FakeIndiServer::Step>;
// Rows keep a Script in a QVariant, so the type needs this declaration, and it has to stand
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(Script)

namespace {

// The device goes in as given, quotes included, while the property name gets its quotes here.
// Callers can thus pass single quotes, entities or stray bytes. The kind fills both tag names, so
// Switch gives defSwitchVector around defSwitch. The one element reads Off whatever the kind.
QByteArray vector(const QByteArray &kind, const QByteArray &device, const QByteArray &name)
{
    return "<def" + kind + "Vector device=" + device + " name=\"" + name +
           "\" label=\"x\" group=\"Main Control\" state=\"Idle\" perm=\"rw\">\n"
           "    <def" +
           kind + " name=\"A\" label=\"a\">\nOff\n    </def" + kind + ">\n</def" + kind +
           "Vector>\n";
}

// Defining this property is enough to be listed as a mount, with no DRIVER_INFO needed.
QByteArray motion(const QByteArray &device)
{
    return vector("Switch", device, "TELESCOPE_MOTION_NS");
}

// A driver as it defines itself before it connects: what it is, and its connection switch.
QByteArray driver(const QByteArray &device, const QByteArray &interfaces, bool connected)
{
    // The interface number sits on a line of its own, so it must be read with the line breaks
    // around it ignored. It is a sum of flags: the rows below expect 8 to give a focuser, 1 a
    // mount, and 9 = 8 + 1 both.
    return "<defTextVector device=" + device +
           " name=\"DRIVER_INFO\" label=\"x\" group=\"Connection\" state=\"Idle\" perm=\"ro\">\n"
           "    <defText name=\"DRIVER_NAME\" label=\"Name\">\nX\n    </defText>\n"
           "    <defText name=\"DRIVER_INTERFACE\" label=\"Interface\">\n" +
           interfaces +
           "\n    </defText>\n</defTextVector>\n"
           "<defSwitchVector device=" +
           device +
           " name=\"CONNECTION\" label=\"x\" group=\"Main Control\" state=\"Idle\" perm=\"rw\" "
           "rule=\"OneOfMany\">\n"
           "    <defSwitch name=\"CONNECT\" label=\"Connect\">\n" +
           (connected ? "On" : "Off") +
           "\n    </defSwitch>\n"
           "    <defSwitch name=\"DISCONNECT\" label=\"Disconnect\">\n" +
           (connected ? "Off" : "On") + "\n    </defSwitch>\n</defSwitchVector>\n";
}

// A bystander device: neither definition makes it a mount or a focuser, so no expected list holds
// it. The name carries its own quotes, as vector() needs.
const QByteArray CCD = vector("Number", "\"CCD Simulator\"", "CCD_EXPOSURE") +
                       vector("Switch", "\"CCD Simulator\"", "CONNECTION");

} // namespace

// Qt Test runs each slot once per row of the _data slot with the same name. The rows cover the
// parsing, and the slots without rows cover the question sent, the ways a read ends and the real
// simulator.
class TestDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void lists_mounts_data();
    void lists_mounts();
    void lists_focusers_data();
    void lists_focusers();
    void lists_drivers_not_connected_yet_data();
    void lists_drivers_not_connected_yet();
    void asks_for_every_property();
    void quiet_server_ends_the_read_early();
    void silent_server_gives_nothing_within_the_limit();
    void refused_connection_reports_at_once();
    void flood_stops_at_the_cap();
    void real_simulator_is_listed();
    void real_simulator_not_connected_is_listed_as_such();
};

void TestDeviceList::lists_mounts_data()
{
    // Column names and types must match the QFETCH lines in lists_mounts(), which are checked only
    // at run time.
    QTest::addColumn<Script>("script");
    QTest::addColumn<QStringList>("mounts");

    using F = FakeIndiServer;
    const QByteArray mount_a = motion("\"Mount A\"");
    // Mount B comes first because its motion property does. Its CONNECTION alone would not list
    // it, and the result is not sorted by name.
    QTest::newRow("only devices with north-south motion, in the server's order")
        << Script{F::send(CCD + vector("Switch", "\"Mount B\"", "CONNECTION") +
                          motion("\"Mount B\"") + vector("Text", "\"Focuser\"", "DRIVER_INFO") +
                          mount_a)}
        << QStringList{"Mount B", "Mount A"};
    QTest::newRow("a mount defined twice is listed once")
        << Script{F::send(mount_a + mount_a + motion("\"Mount C\""))}
        << QStringList{"Mount A", "Mount C"};
    // The first 30 bytes end inside the device value, right after the word Mount, so the halves
    // must be joined before parsing. The last device is in single quotes and must come back with
    // its entities decoded.
    QTest::newRow("definitions split across segments, interleaved with updates")
        << Script{F::send(mount_a.left(30)), F::pause(100),
                  F::send(mount_a.mid(30) + "<setNumberVector device=\"Mount A\" name=\"EQ\">"),
                  F::pause(100),
                  F::send("<oneNumber name=\"RA\">1</oneNumber></setNumberVector>" +
                          motion("'Mount \"D\" &amp; &lt;E&gt;'"))}
        << QStringList{"Mount A", "Mount \"D\" & <E>"};
    // Mount F breaks off inside its property name, so there is no whole definition to count.
    QTest::newRow("a definition cut off at the end is not counted")
        << Script{F::send(mount_a + "<defSwitchVector device=\"Mount F\" name=\"TELESCOPE_MOTI")}
        << QStringList{"Mount A"};
    // Looking for the property name alone would list Mount G; the element has to be a def one.
    // Finding no mount is not an error either.
    QTest::newRow("an update naming the property is no definition")
        << Script{F::send("<setSwitchVector device=\"Mount G\" name=\"TELESCOPE_MOTION_NS\">"
                          "<oneSwitch name=\"MOTION_NORTH\">Off</oneSwitch></setSwitchVector>" +
                          CCD)}
        << QStringList{};
    // The doubled quote breaks the start tag, and no end tag follows. Reading has to pick up again
    // at the next definition.
    QTest::newRow("a start tag that is no XML is skipped")
        << Script{F::send("<defSwitchVector device=\"Bad\"\" name=\"TELESCOPE_MOTION_NS\">" +
                          mount_a)}
        << QStringList{"Mount A"};
    // The lengths are given because a QByteArray made from a plain literal would stop at the NUL.
    // The byte 0xff cannot occur in UTF-8, and dropping it from the last name leaves Mount H.
    QTest::newRow("NUL and undecodable bytes are dropped, not the rest of the answer")
        << Script{F::send(QByteArray("\0\xff", 2) + mount_a + QByteArray("\0", 1) +
                          motion("\"Mount \xffH\""))}
        << QStringList{"Mount A", "Mount H"};
    // 0xeb announces a three-byte UTF-8 character, but a quote follows. Only that one byte may be
    // dropped: taking the next two with it would swallow the opening quote.
    QTest::newRow("an undecodable byte before a quote opens the value all the same")
        << Script{F::send(motion("\xeb\"Mount >M\"") + mount_a)}
        << QStringList{"Mount >M", "Mount A"};
    // XML allows a bare > inside an attribute value, so the first > does not have to end the tag.
    QTest::newRow("a device name holding > is listed")
        << Script{F::send(motion("\"Mount >I\"") + motion("'Mount J>'") + mount_a)}
        << QStringList{"Mount >I", "Mount J>", "Mount A"};
    // Both ghosts are complete definitions, which a plain text search would find.
    QTest::newRow("definitions inside a comment or CDATA are not listed")
        << Script{F::send("<!-- " + motion("\"Ghost\"") + " -->" + mount_a + "<![CDATA[" +
                          motion("\"Ghost 2\"") + "]]>" + motion("\"Mount K\""))}
        << QStringList{"Mount A", "Mount K"};
    // The open label value would run on to the first quote of Mount A's tag and spoil that
    // definition too, if quotes were simply paired up.
    QTest::newRow("another device's value never closed does not hide the mounts after it")
        << Script{F::send("<defTextVector device=\"Focuser\" name=\"X\" label=\"x>\n" + mount_a +
                          motion("\"Mount L\""))}
        << QStringList{"Mount A", "Mount L"};
    // Only the inner end tag is changed, since the vector's end tag does not contain the replaced
    // text. The start tag stays valid, so counting a device at its start tag would list Bad.
    QTest::newRow("a definition that is no XML inside is skipped whole")
        << Script{F::send(QByteArray(motion("\"Bad\"")).replace("</defSwitch>", "</defSwitc>") +
                          mount_a)}
        << QStringList{"Mount A"};
    // A connection closed by the server is a normal end of the answer, with no error text.
    QTest::newRow("server closes after its definitions")
        << Script{F::send(CCD + mount_a), F::close()} << QStringList{"Mount A"};
}

void TestDeviceList::lists_mounts()
{
    QFETCH(Script, script);
    QFETCH(QStringList, mounts);
    FakeIndiServer server(script);
    // The pauses in the split row must stay shorter than the silence that ends a read, or the
    // later mounts would be missing.
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port(), 2.0);
    // Checked first, so that a failed connection shows its reason and not just an empty list.
    QCOMPARE(list.error, QString());
    QCOMPARE(list.mounts, mounts);
}

void TestDeviceList::lists_focusers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("focusers");
    QTest::addColumn<QStringList>("mounts");
    const QByteArray mount_a = motion("\"Mount A\"");
    // Each device defines a different one of the three properties, and F2 leads because it was
    // defined first.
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
    // The absolute position does not count, unlike the relative one above.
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
    // The parsers take the answer as bytes, so these rows need no server and no timing.
    QCOMPARE(DeviceListQuery::focusers_in(answer), focusers);
    QCOMPARE(DeviceListQuery::mounts_in(answer), mounts);
}

void TestDeviceList::lists_drivers_not_connected_yet_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("mounts");
    QTest::addColumn<QStringList>("focusers");
    QTest::addColumn<QStringList>("unconnected");
    // No motion property is defined here, so the lists rest on the interface number alone: 5 = 4 +
    // 1 holds the mount's flag, and 2 holds neither.
    QTest::newRow("told by what the driver is, in the server's order")
        << driver("\"Mount A\"", "5", false) + driver("\"F1\"", "8", false) +
               driver("\"CCD\"", "2", false)
        << QStringList{"Mount A"} << QStringList{"F1"} << QStringList{"Mount A", "F1"};
    // The later CONNECTION definition wins, and being found in two ways still lists the mount
    // once.
    QTest::newRow("connected later in the answer")
        << driver("\"Mount A\"", "1", false) + driver("\"Mount A\"", "1", true) +
               motion("\"Mount A\"")
        << QStringList{"Mount A"} << QStringList{} << QStringList{};
    QTest::newRow("a connected mount and one that is not")
        << driver("\"Mount A\"", "1", true) + motion("\"Mount A\"") +
               driver("\"Mount B\"", "1", false)
        << QStringList{"Mount A", "Mount B"} << QStringList{} << QStringList{"Mount B"};
    QTest::newRow("a mount with a focuser of its own, once in each list")
        << driver("\"Both\"", "9", false) << QStringList{"Both"} << QStringList{"Both"}
        << QStringList{"Both"};
    // Text that does not parse as a number counts as no interface at all, even if it names one.
    QTest::newRow("an interface that is no number tells nothing")
        << driver("\"Odd\"", "telescope", false) << QStringList{} << QStringList{} << QStringList{};
    // The unconnected list holds only mounts and focusers, so Dome stays out although its switch
    // is off.
    QTest::newRow("a device that is neither is not listed, connected or not")
        << driver("\"Dome\"", "32", false) + CCD << QStringList{} << QStringList{} << QStringList{};
}

void TestDeviceList::lists_drivers_not_connected_yet()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, mounts);
    QFETCH(QStringList, focusers);
    QFETCH(QStringList, unconnected);
    QCOMPARE(DeviceListQuery::mounts_in(answer), mounts);
    QCOMPARE(DeviceListQuery::focusers_in(answer), focusers);
    QCOMPARE(DeviceListQuery::unconnected_in(answer), unconnected);
}

void TestDeviceList::asks_for_every_property()
{
    FakeIndiServer server({FakeIndiServer::send(motion("\"M\""))});
    DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port(), 1.0);
    // Retried, because the server may record the question only after run() has returned.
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
    // The pause and the limit are both far above this bound, so only the quiet end can meet it.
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
    // Silence is not an error: the caller gets an empty list and no message.
    QCOMPARE(list.error, QString());
}

void TestDeviceList::refused_connection_reports_at_once()
{
    ClosedPort closed;
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), closed.port());
    // The error is the system's reason alone, without host or port.
    QCOMPARE(list.error, QStringLiteral("Connection refused"));
    QCOMPARE(list.mounts, QStringList());
}

void TestDeviceList::flood_stops_at_the_cap()
{
    // Definitions keep coming, so neither the quiet end nor the limit stops the read.
    FakeIndiServer server({FakeIndiServer::send(motion("\"First\"")),
                           FakeIndiServer::flood(vector("Text", "\"Spam\"", "X"))});
    // The limit is so long that only the cap can end this read in reasonable time. First was sent
    // ahead of the flood, so it lies within the part that is kept.
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port(), 600.0);
    QCOMPARE(list.mounts, QStringList{"First"});
    QTRY_VERIFY(server.query().size() > 0);
    // Socket buffers can take more than the client reads, so the bound is a multiple of the cap
    // and not the cap itself.
    QVERIFY2(server.bytes_flooded() < 64 * DeviceListQuery::MAX_ANSWER_BYTES,
             qPrintable(QString::number(server.bytes_flooded())));
}

void TestDeviceList::real_simulator_is_listed()
{
    IndiServerFixture server(QStringLiteral("EQ Mount Test"));
    const QString error = server.start();
    // A simulator that does not start fails the test with its own message.
    if (!error.isEmpty())
        QFAIL(qPrintable(error));
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port());
    QCOMPARE(list.error, QString());
    QCOMPARE(list.mounts, QStringList{server.device_name()});
}

// A plain server whose driver is not connected yet: its mount is offered all the same, as such.
void TestDeviceList::real_simulator_not_connected_is_listed_as_such()
{
    IndiServerFixture server(QStringLiteral("EQ Mount Test"));
    const QString error = server.start();
    if (!error.isEmpty())
        QFAIL(qPrintable(error));
    server.set_property(QStringLiteral("CONNECTION.DISCONNECT=On"));
    // The driver handles the switch in its own time. Asking before CONNECT reads Off could still
    // find the mount connected.
    QVERIFY(server.wait_for(QStringLiteral("CONNECTION"), QStringLiteral("CONNECT"),
                            QStringLiteral("Off")));
    const DeviceList list = DeviceListQuery::run(QStringLiteral("127.0.0.1"), server.port());
    QCOMPARE(list.error, QString());
    QCOMPARE(list.mounts, QStringList{server.device_name()});
    QCOMPARE(list.unconnected, QStringList{server.device_name()});
}

// Runs with a QCoreApplication, so there is an event loop but no display is needed. The moc
// include has to follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
