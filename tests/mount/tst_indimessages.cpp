/*
 * Pins down, byte for byte, the INDI messages that UlvasMountProxy and IndiWriter produce. Most
 * tests point a proxy at a MessageSink on the loopback address, run an operation and compare what
 * arrives, in order. The expected text comes mainly from switch_message(), which escapes nothing
 * itself, so rows spell out the quoting they expect. Other tests read the messages back with an
 * XML reader, follow the slew rate and tracking state kept in the proxy, or capture the lines
 * printed when a send fails.
 */
#include "closedport.h"
#include "messagesink.h"
#include "mount/indi/indiwriter.h"
#include "mount/indi/xmlattribute.h"
#include "mount/ulvasmountproxy.h"
#include "stdoutcapture.h"

#include <QtTest>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Operation = std::function<void(UlvasMountProxy &)>;
// Lets a row hold the operation as a value, so one test body can run them all.
Q_DECLARE_METATYPE(Operation)

namespace {

const QString NS = QStringLiteral("TELESCOPE_MOTION_NS");
const QString WE = QStringLiteral("TELESCOPE_MOTION_WE");

// The device is inserted as given, so it must arrive quoted and escaped. The property and switch
// names only get double quotes around them and must need no escaping. Switches keep the order of
// the list, which is why it is a list of pairs and not a map. The closing line feed is part of the
// message.
QByteArray switch_message(const QByteArray &device, const QByteArray &property,
                          const QList<QPair<QByteArray, QByteArray>> &switches)
{
    QByteArray xml = "<newSwitchVector device=" + device + " name=\"" + property + "\">";
    for (const auto &s : switches)
        xml += "<oneSwitch name=\"" + s.first + "\">" + s.second + "</oneSwitch>";
    return xml + "</newSwitchVector>\n";
}

} // namespace

// The tests that listen make a sink and a proxy of their own for each row, so neither messages nor
// proxy state carry over.
class TestIndiMessages : public QObject
{
    Q_OBJECT

private slots:
    void quotes_device_attribute_data();
    void quotes_device_attribute();
    void sends_exact_bytes_data();
    void sends_exact_bytes();
    void writer_builds_exact_messages_data();
    void writer_builds_exact_messages();
    void escapes_server_element_names();
    void every_message_is_well_formed_data();
    void every_message_is_well_formed();
    void slew_rate_selection_data();
    void slew_rate_selection();
    void slew_rate_without_rates_sends_nothing();
    void tracking_toggle_alternates();
    void failed_send_prints_one_line_and_carries_on_data();
    void failed_send_prints_one_line_and_carries_on();
};

void TestIndiMessages::quotes_device_attribute_data()
{
    QTest::addColumn<QString>("device");
    // The expected value includes the quotes around it, since choosing them is part of what is
    // tested.
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain name in double quotes") << "Skywatcher Alt-Az"
                                                 << "\"Skywatcher Alt-Az\"";
    // Inside single quotes a double quote needs no escape, so the name stays as it is.
    QTest::newRow("double quote only switches to single quotes") << "My \"Mount\""
                                                                 << "'My \"Mount\"'";
    QTest::newRow("single quote only stays double") << "Bob's"
                                                    << "\"Bob's\"";
    // With both kinds present neither can enclose the name unescaped. Double quotes are used, the
    // inner one becomes an entity and the apostrophe stays.
    QTest::newRow("both quotes escape the double ones") << "A\"B'C"
                                                        << "\"A&quot;B'C\"";
    // If the ampersand were replaced last, the one in a fresh entity would be escaped again: <
    // would become &lt; and then &amp;lt;.
    QTest::newRow("ampersand first, then angle brackets") << "a&b<c>d"
                                                          << "\"a&amp;b&lt;c&gt;d\"";
    // A name that looks like an entity is still plain text. Left alone, it would be read back as a
    // single < and no longer match the device.
    QTest::newRow("escaped entity text is escaped again") << "&lt;"
                                                          << "\"&amp;lt;\"";
    // An XML reader turns raw line breaks and tabs in an attribute into spaces, so they have to
    // travel as character references.
    QTest::newRow("line feed, carriage return, tab") << "a\nb\rc\td"
                                                     << "\"a&#10;b&#13;c&#9;d\"";
    // The attribute is still written, with nothing between its quotes.
    QTest::newRow("empty name") << ""
                                << "\"\"";
    QTest::newRow("non-ASCII kept") << "Távcső"
                                    << "\"Távcső\"";
    // XML 1.0 does not allow these characters even as references, so dropping them is the only way
    // to keep the message readable. The NUL is added separately because fromUtf16() without a
    // length stops at one.
    QTest::newRow("control characters XML forbids are dropped")
        << QString::fromUtf16(u"a\u0001\u0008b\u000B\u000Cc\u000E\u001F") + QChar(0) + "d"
        << "\"abcd\"";
    // 0xD800 is followed by a plain d and 0xDC00 by nothing, so neither is half of a valid pair.
    QTest::newRow("U+FFFE, U+FFFF and lone surrogates are dropped")
        << QString::fromUtf16(u"a\uFFFEb\uFFFFc") + QChar(0xD800) + "d" + QChar(0xDC00)
        << "\"abcd\"";
    // This character is stored as two units, 0xD83D and 0xDD2D. A filter looking at one unit at a
    // time would take both for lone surrogates and drop them.
    QTest::newRow("a surrogate pair is kept")
        << QString::fromUtf16(u"a\U0001F52D") << QString::fromUtf16(u"\"a\U0001F52D\"");
    // Not every control character is forbidden: XML 1.0 accepts those from U+007F to U+009F.
    QTest::newRow("DEL and C1 controls are allowed") << "a\u007f\u0085"
                                                     << "\"a\u007f\u0085\"";
}

void TestIndiMessages::quotes_device_attribute()
{
    QFETCH(QString, device);
    QFETCH(QString, quoted);
    // The message is built without a connection. The axis does not matter here, as the comparison
    // stops at the name attribute. Going that far shows that the device value ends where it
    // should.
    const QByteArray message = UlvasMountProxy::stop_message(device, MotionGuard::Axis::WestEast);
    const QByteArray start = "<newSwitchVector device=" + quoted.toUtf8() + " name=";
    QVERIFY2(message.startsWith(start), message.constData());
}

void TestIndiMessages::sends_exact_bytes_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<Operation>("operation");
    // A list, because one operation can send several messages.
    QTest::addColumn<QList<QByteArray>>("expected");

    const QByteArray dev = "\"Skywatcher Alt-Az\"";
    // Written out in full and not through switch_message(), so a mistake in that helper cannot
    // hide in every row.
    QTest::newRow("move north")
        << "Skywatcher Alt-Az" << Operation([](UlvasMountProxy &p) { p.move_north(); })
        << QList<QByteArray>{
               "<newSwitchVector device=\"Skywatcher Alt-Az\" name=\"TELESCOPE_MOTION_NS\">"
               "<oneSwitch name=\"MOTION_NORTH\">On</oneSwitch>"
               "<oneSwitch name=\"MOTION_SOUTH\">Off</oneSwitch></newSwitchVector>\n"};
    // The wanted direction comes first as On and its opposite follows as Off, so the order of the
    // two switches changes with the direction.
    QTest::newRow("move south") << "Skywatcher Alt-Az"
                                << Operation([](UlvasMountProxy &p) { p.move_south(); })
                                << QList<QByteArray>{switch_message(
                                       dev, "TELESCOPE_MOTION_NS",
                                       {{"MOTION_SOUTH", "On"}, {"MOTION_NORTH", "Off"}})};
    QTest::newRow("move east") << "Skywatcher Alt-Az"
                               << Operation([](UlvasMountProxy &p) { p.move_east(); })
                               << QList<QByteArray>{switch_message(
                                      dev, "TELESCOPE_MOTION_WE",
                                      {{"MOTION_EAST", "On"}, {"MOTION_WEST", "Off"}})};
    QTest::newRow("move west") << "Skywatcher Alt-Az"
                               << Operation([](UlvasMountProxy &p) { p.move_west(); })
                               << QList<QByteArray>{switch_message(
                                      dev, "TELESCOPE_MOTION_WE",
                                      {{"MOTION_WEST", "On"}, {"MOTION_EAST", "Off"}})};
    // Both switches of an axis go Off, whichever was On. The order of the two messages is part of
    // the expectation.
    QTest::newRow("stop is north-south first, then west-east")
        << "Skywatcher Alt-Az" << Operation([](UlvasMountProxy &p) { p.stop(); })
        << QList<QByteArray>{switch_message(dev, "TELESCOPE_MOTION_NS",
                                            {{"MOTION_NORTH", "Off"}, {"MOTION_SOUTH", "Off"}}),
                             switch_message(dev, "TELESCOPE_MOTION_WE",
                                            {{"MOTION_WEST", "Off"}, {"MOTION_EAST", "Off"}})};
    // A new proxy takes tracking to be off, so its first toggle switches it on.
    QTest::newRow("tracking on") << "Skywatcher Alt-Az"
                                 << Operation([](UlvasMountProxy &p) { p.toggle_tracking(); })
                                 << QList<QByteArray>{
                                        switch_message(dev, "TELESCOPE_TRACK_STATE",
                                                       {{"TRACK_ON", "On"}, {"TRACK_OFF", "Off"}})};
    QTest::newRow("slew rate") << "Skywatcher Alt-Az" << Operation([](UlvasMountProxy &p) {
        // The names are what goes on the wire and the labels in slew_rates are what is shown,
        // matched by index. Index 1 therefore switches 2x on, and the other names are sent as Off.
        p.slew_rate_names = QStringList{"1x", "2x", "3x"};
        p.slew_rates = QStringList{"Guide", "Centering", "Find"};
        p.set_slew_rate(1);
    })
                               << QList<QByteArray>{
                                      switch_message(dev, "TELESCOPE_SLEW_RATE",
                                                     {{"1x", "Off"}, {"2x", "On"}, {"3x", "Off"}})};
    // This row and the three after it repeat the same move, so only the device attribute can
    // differ from the plain case.
    QTest::newRow("device with double quote is single-quoted")
        << "My \"Mount\"" << Operation([](UlvasMountProxy &p) { p.move_west(); })
        << QList<QByteArray>{switch_message("'My \"Mount\"'", "TELESCOPE_MOTION_WE",
                                            {{"MOTION_WEST", "On"}, {"MOTION_EAST", "Off"}})};
    QTest::newRow("device with both quotes")
        << "A\"B'C" << Operation([](UlvasMountProxy &p) { p.move_west(); })
        << QList<QByteArray>{switch_message("\"A&quot;B'C\"", "TELESCOPE_MOTION_WE",
                                            {{"MOTION_WEST", "On"}, {"MOTION_EAST", "Off"}})};
    QTest::newRow("device with markup characters")
        << "a&b<c>" << Operation([](UlvasMountProxy &p) { p.move_west(); })
        << QList<QByteArray>{switch_message("\"a&amp;b&lt;c&gt;\"", "TELESCOPE_MOTION_WE",
                                            {{"MOTION_WEST", "On"}, {"MOTION_EAST", "Off"}})};
    // The accented letter is two bytes in UTF-8, 0xc3 0xa1, while the breaks and the tab become
    // references.
    QTest::newRow("device with line breaks and tab, UTF-8 on the wire")
        << "Táv\n\r\t" << Operation([](UlvasMountProxy &p) { p.move_west(); })
        << QList<QByteArray>{switch_message("\"T\xc3\xa1v&#10;&#13;&#9;\"", "TELESCOPE_MOTION_WE",
                                            {{"MOTION_WEST", "On"}, {"MOTION_EAST", "Off"}})};
}

void TestIndiMessages::sends_exact_bytes()
{
    QFETCH(QString, device);
    QFETCH(Operation, operation);
    QFETCH(QList<QByteArray>, expected);
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port(), device);
    operation(proxy);
    // Waits for as many messages as the row expects, then compares the whole list, so a wrong
    // order fails as well.
    QCOMPARE(sink.wait_for_messages(expected.size()), expected);
}

// The watch's and the device list's questions, byte for byte as the server has always had them.
void TestIndiMessages::writer_builds_exact_messages_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QByteArray>("expected");
    // Without a device the question has no device attribute, which asks about all of them.
    QTest::newRow("every property of every device")
        << IndiWriter::get_properties() << QByteArray("<getProperties version=\"1.7\"/>\n");
    // The double quote in the name switches the attribute to single quotes, and the ampersand is
    // escaped all the same.
    QTest::newRow("every property of one device")
        << IndiWriter::get_properties("a&b\"")
        << QByteArray("<getProperties version=\"1.7\" device='a&amp;b\"'/>\n");
    QTest::newRow("one property")
        << IndiWriter::get_properties("Skywatcher Alt-Az", "CONNECTION")
        << QByteArray("<getProperties version=\"1.7\" device=\"Skywatcher Alt-Az\" "
                      "name=\"CONNECTION\"/>\n");
    QTest::newRow("no BLOBs") << IndiWriter::enable_blob("A\"B'C", "Never")
                              << QByteArray(
                                     "<enableBLOB device=\"A&quot;B'C\">Never</enableBLOB>\n");
    QTest::newRow("ping") << IndiWriter::ping_request("mirvalo")
                          << QByteArray("<pingRequest uid=\"mirvalo\"/>\n");
    // Property names are escaped by the same rules as device names.
    QTest::newRow("a property name that needs escaping")
        << IndiWriter::new_switch_vector("D", "P<", {{"E", true}})
        << QByteArray("<newSwitchVector device=\"D\" name=\"P&lt;\"><oneSwitch "
                      "name=\"E\">On</oneSwitch></newSwitchVector>\n");
}

void TestIndiMessages::writer_builds_exact_messages()
{
    QFETCH(QString, built);
    QFETCH(QByteArray, expected);
    // The writer returns text; the comparison is made on the UTF-8 bytes that would be sent.
    QCOMPARE(built.toUtf8(), expected);
}

void TestIndiMessages::escapes_server_element_names()
{
    MessageSink sink;
    // No device is given, so the proxy uses its default name, which the expected message shows.
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    // Written unescaped, the first name would close its attribute and tag and add elements of its
    // own to the message.
    proxy.slew_rate_names = QStringList{"a\"><evil/><x y=\"", "b&c"};
    proxy.slew_rates = QStringList{"A", "B"};
    proxy.set_slew_rate(0);
    // switch_message() cannot escape, so it only builds the empty vector here and the two elements
    // are put in before its end tag. The first name holds a double quote and is therefore in
    // single quotes.
    const QByteArray expected =
        switch_message("\"Skywatcher Alt-Az\"", "TELESCOPE_SLEW_RATE", {})
            .replace("</newSwitchVector>",
                     "<oneSwitch name='a\"&gt;&lt;evil/&gt;&lt;x y=\"'>On</oneSwitch>"
                     "<oneSwitch name=\"b&amp;c\">Off</oneSwitch></newSwitchVector>");
    QCOMPARE(sink.wait_for_messages(1), QList<QByteArray>{expected});
}

void TestIndiMessages::every_message_is_well_formed_data()
{
    QTest::addColumn<QString>("device");
    // The name as an XML reader returns it, with entities decoded and forbidden characters gone.
    QTest::addColumn<QString>("sent");
    // The space before the 1 is an ordinary character and stays, which leaves Mount 1.
    QTest::newRow("control characters from config.ini or the field")
        << QString::fromUtf16(u"Mount\u0001\u0002\u0003\u0004\u0005\u0006\u0007\u0008\u000B"
                              u"\u000C\u000E\u000F\u0010\u001B\u001F 1")
        << "Mount 1";
    QTest::newRow("non-characters and a lone surrogate")
        << QChar(0xFFFE) + QStringLiteral("Mount") + QChar(0xFFFF) + QChar(0xDBFF) << "Mount";
    // Only U+0001 is lost. The line breaks and the tab survive the reading because they are sent
    // as references.
    QTest::newRow("everything that needs escaping at once")
        << QString::fromUtf16(u"a&b<c>\"d'\n\r\t\u0001") << "a&b<c>\"d'\n\r\t";
}

// Read back by an XML reader, each message parses and carries the name
// without the characters XML cannot hold.
void TestIndiMessages::every_message_is_well_formed()
{
    QFETCH(QString, device);
    QFETCH(QString, sent);
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port(), device);
    // The odd name also serves as a switch name, so element names go through the same test as the
    // device attribute.
    proxy.slew_rate_names = QStringList{device, QStringLiteral("2x")};
    proxy.slew_rates = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    proxy.move_north();
    proxy.toggle_tracking();
    proxy.set_slew_rate(0);
    const QList<QByteArray> messages = sink.wait_for_messages(3);
    // Ends the test if a message is missing, before last() is called on a list that might be
    // empty.
    QCOMPARE(messages.size(), 3);
    for (const QByteArray &message : messages) {
        QXmlStreamReader xml(message);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.attributes().value("device").toString(), sent);
        // The reader finds faults only as it gets to them, so the message has to be read to its
        // end before hasError() says anything about the rest.
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + ": " + message));
    }
    // The slew rate was set last, so its message is the last one, and index 0 is the switch with
    // the odd name.
    QVERIFY(messages.last().contains("<oneSwitch name=" + quote_xml_attribute(sent).toUtf8() +
                                     ">On</oneSwitch>"));
}

void TestIndiMessages::slew_rate_selection_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("label");
    // The expected switches in short form, name=state with a space between them, in the order they
    // are sent.
    QTest::addColumn<QByteArray>("switches");
    const QStringList four{"SLEW_GUIDE", "SLEW_CENTERING", "SLEW_FIND", "SLEW_MAX"};
    // An index out of range is moved to the nearest end, so -1 becomes 0.
    QTest::newRow("below the list selects the first")
        << four << -1 << 0 << "L0"
        << QByteArray("SLEW_GUIDE=On SLEW_CENTERING=Off SLEW_FIND=Off SLEW_MAX=Off");
    // Four names have the indexes 0 to 3, so 9 becomes 3.
    QTest::newRow("past the end selects the last")
        << four << 9 << 3 << "L3"
        << QByteArray("SLEW_GUIDE=Off SLEW_CENTERING=Off SLEW_FIND=Off SLEW_MAX=On");
    // States go by name and not by position: index 2 is an A, so the A at index 0 is On too. The
    // selected index and label still belong to position 2.
    QTest::newRow("duplicate names are switched together")
        << QStringList{"A", "B", "A"} << 2 << 2 << "L2" << QByteArray("A=On B=Off A=On");
}

void TestIndiMessages::slew_rate_selection()
{
    QFETCH(QStringList, names);
    QFETCH(int, wanted);
    QFETCH(int, selected);
    QFETCH(QString, label);
    QFETCH(QByteArray, switches);
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    proxy.slew_rate_names = names;
    // Each name needs a label at the same index; L0, L1 and so on show which one was chosen.
    for (int i = 0; i < names.size(); ++i)
        proxy.slew_rates.append(QStringLiteral("L%1").arg(i));

    // The return value is the label of the rate really selected, after the index was moved into
    // range.
    QCOMPARE(proxy.set_slew_rate(wanted), std::optional<QString>(label));
    QCOMPARE(proxy.current_rate_idx, selected);

    QList<QPair<QByteArray, QByteArray>> pairs;
    // A=On B=Off A=On gives three pairs, with the repeated name kept.
    for (const QByteArray &pair : switches.split(' ')) {
        const auto parts = pair.split('=');
        pairs.append({parts[0], parts[1]});
    }
    QCOMPARE(
        sink.wait_for_messages(1),
        QList<QByteArray>{switch_message("\"Skywatcher Alt-Az\"", "TELESCOPE_SLEW_RATE", pairs)});
}

void TestIndiMessages::slew_rate_without_rates_sends_nothing()
{
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    // With an empty list there is no nearest rate to fall back on, so nothing is returned and the
    // index stays 0.
    QCOMPARE(proxy.set_slew_rate(1), std::nullopt);
    QCOMPARE(proxy.current_rate_idx, 0);
    proxy.move_west(); // a marker: the only message the sink may see
    const auto messages = sink.wait_for_messages(1);
    QCOMPARE(messages.size(), 1);
    // A slew rate message would have arrived before the marker and be the first one here.
    QVERIFY(messages.first().contains("TELESCOPE_MOTION_WE"));
}

void TestIndiMessages::tracking_toggle_alternates()
{
    MessageSink sink;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), sink.port());
    // The result is the state just requested, true for on. The next call starts from it, so the
    // second one asks for off.
    QCOMPARE(proxy.toggle_tracking(), true);
    QCOMPARE(proxy.toggle_tracking(), false);
    const QByteArray dev = "\"Skywatcher Alt-Az\"";
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    QCOMPARE(sink.wait_for_messages(2),
             (QList<QByteArray>{switch_message(dev, "TELESCOPE_TRACK_STATE",
                                               {{"TRACK_ON", "On"}, {"TRACK_OFF", "Off"}}),
                                switch_message(dev, "TELESCOPE_TRACK_STATE",
                                               {{"TRACK_ON", "Off"}, {"TRACK_OFF", "On"}})}));
}

void TestIndiMessages::failed_send_prints_one_line_and_carries_on_data()
{
    QTest::addColumn<QString>("host");
    // Wide enough to hand the proxy a port outside 0-65535 unchanged, which two of the rows depend
    // on.
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("line");
    ClosedPort closed;
    // Starts after the opening bracket of the printed line; the row puts the fixed beginning in
    // front.
    const QString refused = QStringLiteral("127.0.0.1:%1): Connection refused").arg(closed.port());
    QTest::newRow("refused connection")
        << "127.0.0.1" << qint64(closed.port()) << "INDI Socket hiba (" + refused;
    // 65536 + 7624 is 73160. Cut to 16 bits it would be 7624, and the message would go to a valid
    // port without a word.
    QTest::newRow("port above range does not wrap")
        << "127.0.0.1" << qint64(65536 + 7624)
        << "INDI Socket hiba (127.0.0.1:73160): port must be 0-65535";
    // Cut to 16 bits, -1 would become 65535, also a valid port.
    QTest::newRow("negative port")
        << "127.0.0.1" << qint64(-1) << "INDI Socket hiba (127.0.0.1:-1): port must be 0-65535";
    // The .invalid ending is reserved and does not resolve, so the lookup fails without depending
    // on a real host.
    QTest::newRow("unknown host") << "no-such-host.invalid" << qint64(7624)
                                  << "INDI Socket hiba (no-such-host.invalid:7624): ";
    // The host part of the line is simply empty; it is not replaced by a default.
    QTest::newRow("empty host fails the lookup")
        << "" << qint64(7624) << "INDI Socket hiba (:7624): ";
}

// A line ending in ": " is a prefix: the resolver's wording follows.
void TestIndiMessages::failed_send_prints_one_line_and_carries_on()
{
    QFETCH(QString, host);
    QFETCH(qint64, port);
    QFETCH(QString, line);
    UlvasMountProxy proxy(host, port);
    QString output;
    {
        // The capture lasts only for this block, so the output of the checks below does not end up
        // in it.
        StdoutCapture capture;
        // A failed send is reported by the return value as well as by the printed line.
        QVERIFY(!proxy.send_indi_command(
            IndiWriter::new_switch_vector(proxy.device_name, WE, {{"MOTION_WEST", true}})));
        proxy.stop();
        output = capture.take();
    }
    // The last line feed would otherwise add an empty entry to the count.
    const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3); // one per message; stop still tries its second message
    for (const QString &printed : lines) {
        // The length check makes sure that some reason follows the prefix, whatever its wording.
        if (line.endsWith(QLatin1String(": ")))
            QVERIFY2(printed.startsWith(line) && printed.size() > line.size(), qPrintable(printed));
        else
            QCOMPARE(printed, line);
    }
}

// The sockets and the sink need no window system, so the tests also run on a machine without a
// display.
QTEST_GUILESS_MAIN(TestIndiMessages)
#include "tst_indimessages.moc"
