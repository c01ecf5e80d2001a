/*
 * Tests how the proxy reads slew rates and tracking state from a server, and how its commands
 * fail, mostly against a fake server that plays a scripted list of steps. The helpers at the top
 * build XML definitions, and the data functions combine them into scripts with the expected lists,
 * index and console text. Usable rates print nothing unless a cap changed the list; without them
 * the standard rates come in, along with two lines on the console. A test builds its own server
 * and proxy, so rows do not depend on each other.
 */
#include "blackholeserver.h"
#include "closedport.h"
#include "fakeindiserver.h"
#include "mount/discovery/mountsettingsquery.h"
#include "mount/indi/indiwriter.h"
#include "mount/indi/rateandtrackingdefinition.h"
#include "mount/ulvasmountproxy.h"
#include "stdoutcapture.h"

#include <QtTest>

using Script = QList<FakeIndiServer::Step>;
// Needed so that QtTest can keep a script in a QVariant as a column value.
Q_DECLARE_METATYPE(Script)

namespace {

// The standard rates that replace a missing answer. Names and labels run in parallel, and the
// index then becomes 1, SLEW_CENTERING, whatever it was before.
const QStringList FALLBACK_NAMES{"SLEW_GUIDE", "SLEW_CENTERING", "SLEW_FIND", "SLEW_MAX"};
const QStringList FALLBACK_LABELS{"1x (Guide)", "2x (Centering)", "3x (Find)", "4x (Max)"};

// The name is passed as a complete attribute, so a row can change its quoting as well as its
// value.
QByteArray definition(const QByteArray &switches,
                      const QByteArray &name = "name=\"TELESCOPE_SLEW_RATE\"")
{
    return "<defSwitchVector device=\"Skywatcher Alt-Az\" " + name +
           " label=\"Slew Rate\" group=\"Motion Control\" state=\"Idle\" perm=\"rw\" "
           "rule=\"OneOfMany\" timeout=\"0\" timestamp=\"2026-12-15T12:00:00\">\n" +
           switches + "</defSwitchVector>\n";
}

// The same definition as another device on the same server sends it.
QByteArray of_device(const QByteArray &definition, const QByteArray &device)
{
    // replace() works in place, hence the copy. It changes each occurrence, so a text made of two
    // definitions, rates and tracking state, is renamed throughout.
    QByteArray other = definition;
    return other.replace("device=\"Skywatcher Alt-Az\"", "device=\"" + device + '"');
}

// The other name begins with ours, so a comparison by prefix would take its definitions for our
// own.
QByteArray of_other_device(const QByteArray &definition)
{
    return of_device(definition, "Skywatcher Alt-Az 2");
}

// The state stands on a line of its own, so the reader has to trim white space before it can
// recognise On.
QByteArray sw(const QByteArray &name, const QByteArray &label, const QByteArray &state)
{
    return "    <defSwitch name=\"" + name + "\" label=\"" + label + "\">\n" + state +
           "\n    </defSwitch>\n";
}

// The third switch is On, so reading these rates gives index 2.
const QByteArray FOUR_RATES = sw("1x", "Guide", "Off") + sw("2x", "Centering", "Off") +
                              sw("3x", "Find", "On") + sw("4x", "Max", "Off");

// With the default for off, a call with "Off" gives a definition in which neither switch is On.
QByteArray tracking(const QByteArray &on, const QByteArray &off = "Off")
{
    return definition(sw("TRACK_ON", "On", on) + sw("TRACK_OFF", "Off", off),
                      "name=\"TELESCOPE_TRACK_STATE\"");
}
// Ends the wait early for tests about the rates alone.
const QByteArray TRACKING_OFF = tracking("Off", "On");

// The device name is filled in last, so a percent sign with a digit in it cannot be taken for a
// placeholder.
QStringList fallback_lines(quint16 port, const QString &device)
{
    return {
        QStringLiteral("INDI nem válaszolt a Slew Rate-re, alapértelmezett értékek használata."),
        QStringLiteral("  (szerver: 127.0.0.1:%1, eszköz: '%2' - ellenőrizd, hogy az eszköz "
                       "csatlakoztatva van-e az Ulvasban!)")
            .arg(port)
            .arg(device)};
}

// The discovery, with what it printed on the console and how long it took.
RateDiscovery fetch_printing(UlvasMountProxy &proxy, double time_limit, QString &output,
                             qint64 *elapsed_ms = nullptr)
{
    // The capture has to exist before the call. The time is read before take(), so handling the
    // output does not count towards it.
    StdoutCapture capture;
    QElapsedTimer timer;
    timer.start();
    const RateDiscovery discovery = proxy.fetch_slew_rates(time_limit);
    if (elapsed_ms)
        *elapsed_ms = timer.elapsed();
    output = capture.take();
    return discovery;
}

} // namespace

class TestSlewRateDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void reads_answer_data();
    void reads_answer();
    void reads_tracking_state_data();
    void reads_tracking_state();
    void refused_connection_falls_back_at_once();
    void answer_ends_the_wait_soon_data();
    void answer_ends_the_wait_soon();
    void console_shows_device_name_unescaped();
    void sends_exact_query();
    void endless_stream_stays_bounded();
    void caps_what_reaches_the_window_data();
    void caps_what_reaches_the_window();
    void answer_cap_is_exact_data();
    void answer_cap_is_exact();
    void command_to_server_that_never_reads_times_out();
    void connect_to_full_backlog_times_out();
    void send_to_closed_connection_fails_quietly();
};

void TestSlewRateDiscovery::reads_answer_data()
{
    QTest::addColumn<Script>("script");
    // The index held before the query; it shows in the result where the answer is read but has no
    // switch On.
    QTest::addColumn<int>("previous_index");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("error_line"); // "-" for no fallback, "" for fallback without error

    using F = FakeIndiServer;
    const QStringList four{"1x", "2x", "3x", "4x"};
    const QStringList four_labels{"Guide", "Centering", "Find", "Max"};
    const QByteArray def = definition(FOUR_RATES);

    QTest::newRow("whole definition, closing tag ends the wait")
        << Script{F::send(def)} << 0 << four << four_labels << 2 << "-";
    // The first cut, after 40 bytes, falls inside the device name, and the second, at 240, right
    // after the first switch's Off. Neither piece can be understood without the next.
    QTest::newRow("definition in several segments")
        << Script{F::send(def.left(40)), F::pause(100), F::send(def.mid(40, 200)), F::pause(100),
                  F::send(def.mid(240))}
        << 0 << four << four_labels << 2 << "-";
    QTest::newRow("five rates, the third On; missing or empty label gives the name")
        << Script{F::send(definition(sw("A", "a", "Off") + sw("B", "", "Off") + sw("C", "c", "On") +
                                     "<defSwitch name=\"D\">Off</defSwitch>" +
                                     sw("E", "e", "Off")))}
        << 0 << QStringList{"A", "B", "C", "D", "E"} << QStringList{"a", "B", "c", "D", "e"} << 2
        << "-";
    // The previous index 3 does not fit a list of two, so it comes down to 1, the last one.
    QTest::newRow("no switch On keeps the previous index, clamped")
        << Script{F::send(definition(sw("A", "a", "Off") + sw("B", "b", "Off")))} << 3
        << QStringList{"A", "B"} << QStringList{"a", "b"} << 1 << "-";
    QTest::newRow("no switch On keeps a fitting previous index")
        << Script{F::send(definition(sw("A", "a", "Off") + sw("B", "b", "Off")))} << 0
        << QStringList{"A", "B"} << QStringList{"a", "b"} << 0 << "-";
    // The previous index is 1, so the expected 0 can only come from recognising ON with white
    // space around it as On.
    QTest::newRow("On with white space around and in upper case")
        << Script{F::send(definition(sw("A", "a", " \n\tON \r\n") + sw("B", "b", "off")))} << 1
        << QStringList{"A", "B"} << QStringList{"a", "b"} << 0 << "-";
    QTest::newRow("a later On overrides an earlier one")
        << Script{F::send(definition(sw("A", "a", "On") + sw("B", "b", "On")))} << 0
        << QStringList{"A", "B"} << QStringList{"a", "b"} << 1 << "-";
    // B is the fourth child but the second switch, so its index is 1. The On inside x must not
    // count either.
    QTest::newRow("other children are skipped and not counted")
        << Script{F::send(
               definition("<x>On</x>" + sw("A", "a", "Off") + "<y/>" + sw("B", "b", "On")))}
        << 0 << QStringList{"A", "B"} << QStringList{"a", "b"} << 1 << "-";
    // The nameless switch is On as well, yet B decides: its index is 1 among the kept switches,
    // not 2 as in the answer.
    QTest::newRow("a switch without a name is left out")
        << Script{F::send(definition("<defSwitch label=\"x\">On</defSwitch>" + sw("A", "a", "Off") +
                                     sw("B", "b", "On")))}
        << 0 << QStringList{"A", "B"} << QStringList{"a", "b"} << 1 << "-";
    QTest::newRow("a switch with an empty name is left out")
        << Script{F::send(definition(sw("", "", "On") + sw("A", "a", "Off") + sw("B", "b", "On")))}
        << 0 << QStringList{"A", "B"} << QStringList{"a", "b"} << 1 << "-";
    // The byte ff is dropped, c3 a9 is a whole character and stays, and e2 82 is the start of a
    // character that never ends, so it goes too.
    QTest::newRow("undecodable bytes are dropped")
        << Script{F::send(definition(sw("A", "G\xffui\xc3\xa9\xe2\x82", "On")))} << 0
        << QStringList{"A"} << QStringList{"Gui\u00e9"} << 0 << "-";
    QTest::newRow("a NUL before the definition is dropped")
        << Script{F::send(QByteArray(1, '\0') + def)} << 0 << four << four_labels << 2 << "-";
    QTest::newRow("NULs inside the definition are dropped")
        << Script{F::send(definition(sw("A", QByteArray("G\0ui\0de", 8), "O\0n")))} << 0
        << QStringList{"A"} << QStringList{"Guide"} << 0 << "-";
    QTest::newRow("other properties before it in the same answer")
        << Script{F::send("<defNumberVector name=\"X\"><defNumber name=\"a\">1</defNumber>"
                          "</defNumberVector>" +
                          def)}
        << 0 << four << four_labels << 2 << "-";
    QTest::newRow("server closes right after the definition")
        << Script{F::send(def), F::close()} << 0 << four << four_labels << 2 << "-";
    QTest::newRow("connection reset after the definition")
        << Script{F::send(def), F::pause(50), F::reset()} << 0 << four << four_labels << 2 << "-";
    QTest::newRow("another device's rates first")
        << Script{F::send(of_other_device(definition(sw("A", "a", "On"))) + def)} << 0 << four
        << four_labels << 2 << "-";
    // Broken XML of another device must neither stop the search nor leave an error line on the
    // console.
    QTest::newRow("another device's malformed rates first")
        << Script{F::send(of_other_device(definition("<defSwitch name=\"A\">On</defSwitc>")) + def)}
        << 0 << four << four_labels << 2 << "-";
    // The quote of the label stays open, so a reader that trusted the quotes would run on into our
    // definition and lose its start.
    QTest::newRow("another device's start tag with a value never closed first")
        << Script{F::send("<defSwitchVector device=\"Skywatcher Alt-Az 2\" "
                          "name=\"TELESCOPE_SLEW_RATE\" label=\"x>\n" +
                          def)}
        << 0 << four << four_labels << 2 << "-";
    // Together with the row for malformed XML alone this sets the rule: the error is reported if
    // no usable definition follows.
    QTest::newRow("our malformed rates are skipped, the next ones read")
        << Script{F::send(definition("<defSwitch name=\"A\">On</defSwitc>")), F::pause(100),
                  F::send(def)}
        << 0 << four << four_labels << 2 << "-";
    QTest::newRow("openings without the name first")
        << Script{F::send("<defSwitchVector <defSwitchVector>" + def)} << 0 << four << four_labels
        << 2 << "-";
    // The vector's own tag has no name here. Finding the text somewhere inside the element must
    // not be enough.
    QTest::newRow("the name only inside another element")
        << Script{F::send("<defSwitchVector device=\"Skywatcher Alt-Az\" x=\"1\"><a "
                          "name=\"TELESCOPE_SLEW_RATE\"/></defSwitchVector>" +
                          def)}
        << 0 << four << four_labels << 2 << "-";
    QTest::newRow("a stray closing tag first")
        << Script{F::send("</defSwitchVector>" + def)} << 0 << four << four_labels << 2 << "-";
    // Each > moves to a new line, in closing tags too, so a search for the closing tag as one
    // fixed text would miss the end.
    QTest::newRow("line breaks inside the tags")
        << Script{F::send(QByteArray(def).replace(" name=", "\n\nname=").replace(">", "\n>"))} << 0
        << four << four_labels << 2 << "-";

    QTest::newRow("silence until the limit")
        << Script{} << 0 << FALLBACK_NAMES << FALLBACK_LABELS << 1 << "";
    QTest::newRow("only another device's rates") << Script{F::send(of_other_device(def))} << 0
                                                 << FALLBACK_NAMES << FALLBACK_LABELS << 1 << "";
    QTest::newRow("another property's definition does not end the wait")
        << Script{F::send(definition(sw("A", "a", "On"), "name=\"OTHER\"")), F::pause(300),
                  F::send(def)}
        << 0 << four << four_labels << 2 << "-";
    // The pause of 5000 ms is far beyond the 1.5 s that reads_answer allows. The tracking state
    // arrives in time but does not count as rates.
    QTest::newRow("the definition after the limit comes too late")
        << Script{F::send(TRACKING_OFF), F::pause(5000), F::send(def)} << 0 << FALLBACK_NAMES
        << FALLBACK_LABELS << 1 << "";
    QTest::newRow("single-quoted name attribute is read")
        << Script{F::send(definition(FOUR_RATES, "name='TELESCOPE_SLEW_RATE'"))} << 0 << four
        << four_labels << 2 << "-";
    // Well formed and from our device, but without a rate to offer, so it counts as no answer and
    // the index goes from 3 to the standard 1.
    QTest::newRow("definition without switches")
        << Script{F::send(definition("<x/>"))} << 3 << FALLBACK_NAMES << FALLBACK_LABELS << 1 << "";
    QTest::newRow("server closes without answering")
        << Script{F::close()} << 0 << FALLBACK_NAMES << FALLBACK_LABELS << 1 << "";
    // The last 5 bytes are the line break and the end of the closing tag, so the definition stays
    // open when the server closes.
    QTest::newRow("a definition never closed")
        << Script{F::send(def.left(def.size() - 5)), F::close()} << 0 << FALLBACK_NAMES
        << FALLBACK_LABELS << 1 << "";
    QTest::newRow("malformed XML prints the error")
        << Script{F::send(definition("<defSwitch name=\"A\">On</defSwitc>"))} << 0 << FALLBACK_NAMES
        << FALLBACK_LABELS << 1 << "Slew rate lekérdezési hiba: ";
    QTest::newRow("undefined entity is malformed")
        << Script{F::send(definition(sw("A", "&bogus;", "On")))} << 0 << FALLBACK_NAMES
        << FALLBACK_LABELS << 1 << "Slew rate lekérdezési hiba: ";
}

void TestSlewRateDiscovery::reads_answer()
{
    QFETCH(Script, script);
    QFETCH(int, previous_index);
    QFETCH(QStringList, names);
    QFETCH(QStringList, labels);
    QFETCH(int, index);
    QFETCH(QString, error_line);

    FakeIndiServer server(script);
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    proxy.current_rate_idx = previous_index;
    QString output;
    const RateDiscovery discovery = fetch_printing(proxy, 1.5, output);
    QCOMPARE(proxy.slew_rate_names, names);
    QCOMPARE(proxy.slew_rates, labels);
    QCOMPARE(proxy.current_rate_idx, index);
    // The server was there in every row: only the device's answer can be missing.
    const bool served = error_line == QLatin1String("-");
    QCOMPARE(discovery.source,
             served ? RateDiscovery::Source::Server : RateDiscovery::Source::NoAnswer);

    // After a fallback the lines are checked from the top: an expected error line is taken off
    // first and needs some text after its prefix, then exactly the two standard lines must be
    // left.
    QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    if (served) {
        QCOMPARE(lines, QStringList());
        return;
    }
    if (!error_line.isEmpty()) {
        QVERIFY(!lines.isEmpty());
        const QString first = lines.takeFirst();
        QVERIFY2(first.startsWith(error_line) && first.size() > error_line.size(),
                 qPrintable(first));
    }
    QCOMPARE(lines, fallback_lines(server.port(), proxy.device_name));
}

void TestSlewRateDiscovery::reads_tracking_state_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::addColumn<bool>("rates"); // the device's own rates, not the standard ones

    using F = FakeIndiServer;
    const QByteArray rates = definition(FOUR_RATES);
    const QByteArray on = tracking("On");
    const QByteArray both = rates + on;
    // Five bytes into the closing tag of the rates, so that its two parts arrive in different
    // segments.
    const int rates_closing = rates.indexOf("</defSwitchVector>") + 5;
    // Halfway through the tracking state, counted from the start of both definitions.
    const int on_middle = rates.size() + on.size() / 2;

    QTest::newRow("tracking on") << Script{F::send(both)} << false << true << true;
    QTest::newRow("tracking off") << Script{F::send(rates + TRACKING_OFF)} << true << false << true;
    QTest::newRow("tracking state before the rates")
        << Script{F::send(on + rates)} << false << true << true;
    // The four pieces join without a gap. The cuts lie at byte 60, inside the value of the name
    // attribute, then at rates_closing and at on_middle.
    QTest::newRow("segments cut inside both definitions and a closing tag")
        << Script{F::send(both.left(60)), F::pause(100), F::send(both.mid(60, rates_closing - 60)),
                  F::pause(100), F::send(both.mid(rates_closing, on_middle - rates_closing)),
                  // Shorter: once the rates are whole, the tracking state gets a brief wait only.
                  F::pause(30), F::send(both.mid(on_middle))}
        << false << true << true;
    QTest::newRow("another device's tracking state first")
        << Script{F::send(of_other_device(on) + rates + TRACKING_OFF)} << true << false << true;
    // Tracking starts as off and the other device reports on, so taking over the wrong answer
    // would show.
    QTest::newRow("only another device's tracking state: tracking stays as it was")
        << Script{F::send(rates + of_other_device(on))} << false << false << true;
    QTest::newRow("tracking state shortly after the rates")
        << Script{F::send(rates), F::pause(50), F::send(on)} << false << true << true;
    QTest::newRow("only the rates: tracking stays as it was")
        << Script{F::send(rates)} << true << true << true;
    // The two properties are read independently: tracking is taken over although the rates fall
    // back to the standard ones.
    QTest::newRow("only the tracking state: standard rates")
        << Script{F::send(on)} << false << true << false;
    QTest::newRow("no switch On: tracking stays as it was")
        << Script{F::send(rates + tracking("Off"))} << true << true << true;
    // Unlike malformed rates, this prints nothing, and tracking keeps its former value.
    QTest::newRow("malformed tracking state is left unread")
        << Script{F::send(rates + definition("<defSwitch name=\"TRACK_ON\">On</defSwitc>",
                                             "name=\"TELESCOPE_TRACK_STATE\""))}
        << false << false << true;
}

// The same query tells whether the mount already tracks; a missing or unusable answer leaves
// the state and the console as before.
void TestSlewRateDiscovery::reads_tracking_state()
{
    QFETCH(Script, script);
    QFETCH(bool, before);
    QFETCH(bool, after);
    QFETCH(bool, rates);

    FakeIndiServer server(script);
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    // In rows that expect a change this is the opposite of what the answer says, so they pass only
    // if the answer was read.
    proxy.tracking_active = before;
    QString output;
    const RateDiscovery discovery = fetch_printing(proxy, 1.5, output);
    QCOMPARE(proxy.tracking_active, after);
    QCOMPARE(discovery.source,
             rates ? RateDiscovery::Source::Server : RateDiscovery::Source::NoAnswer);
    QCOMPARE(output.split('\n', Qt::SkipEmptyParts),
             rates ? QStringList() : fallback_lines(server.port(), proxy.device_name));
}

void TestSlewRateDiscovery::refused_connection_falls_back_at_once()
{
    ClosedPort closed;
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), closed.port());
    QString output;
    qint64 elapsed = 0;
    const RateDiscovery discovery = fetch_printing(proxy, 3.0, output, &elapsed);
    QVERIFY2(elapsed < 2000, "a refused connection must not wait out the limit");
    // Unreachable is kept apart from NoAnswer, which stands for a server that was there while the
    // device's answer was missing.
    QCOMPARE(discovery.source, RateDiscovery::Source::Unreachable);
    QCOMPARE(discovery.error, QStringLiteral("Connection refused"));
    QCOMPARE(output.split('\n', Qt::SkipEmptyParts),
             QStringList{"Slew rate lekérdezési hiba: Connection refused"} +
                 fallback_lines(closed.port(), proxy.device_name));
    QCOMPARE(proxy.slew_rates, FALLBACK_LABELS);
    QCOMPARE(proxy.current_rate_idx, 1);
}

void TestSlewRateDiscovery::answer_ends_the_wait_soon_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("tracking"); // started as On
    QTest::newRow("rates without a tracking state: tracking not reported")
        << "Skywatcher Alt-Az" << definition(FOUR_RATES) << true;
    // Two of the letters take two bytes each in UTF-8, so the device name held as a QString has to
    // be matched with the encoded bytes of the answer.
    const QByteArray name = "T\xc3\xa1vcs\xc5\x91";
    QTest::newRow("device name outside ASCII")
        << QString::fromUtf8(name) << of_device(definition(FOUR_RATES) + TRACKING_OFF, name)
        << false;
}

// A driver that does not define the tracking state must not hold the start of control for the
// whole limit; the bound is far from both the short wait and the limit.
void TestSlewRateDiscovery::answer_ends_the_wait_soon()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, answer);
    QFETCH(bool, tracking);
    FakeIndiServer server({FakeIndiServer::send(answer)});
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port(), device);
    proxy.tracking_active = true;
    QString output;
    qint64 elapsed = 0;
    const RateDiscovery discovery = fetch_printing(proxy, 20.0, output, &elapsed);
    QVERIFY2(elapsed < 10000, "waited out the limit");
    QCOMPARE(discovery.source, RateDiscovery::Source::Server);
    QCOMPARE(proxy.slew_rates, (QStringList{"Guide", "Centering", "Find", "Max"}));
    // The first row keeps the true set above because nothing was reported; the second turns false
    // because its TRACK_OFF is On.
    QCOMPARE(proxy.tracking_active, tracking);
    QCOMPARE(output, QString());
}

void TestSlewRateDiscovery::console_shows_device_name_unescaped()
{
    ClosedPort closed;
    // These characters have a special meaning in XML, but the console line must show the name as
    // it was given.
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), closed.port(), "a&b<c>\"d'");
    QString output;
    {
        StdoutCapture capture;
        proxy.fetch_slew_rates();
        output = capture.take();
    }
    // Compared from the end, since the error line and the port stand before this part.
    QVERIFY(output.endsWith(
        QStringLiteral(", eszköz: 'a&b<c>\"d'' - ellenőrizd, hogy az eszköz csatlakoztatva van-e "
                       "az Ulvasban!)\n")));
}

void TestSlewRateDiscovery::sends_exact_query()
{
    FakeIndiServer server({FakeIndiServer::send(definition(FOUR_RATES))});
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port(), "a&b\"");
    // The answer names another device and so cannot end the wait; the short limit of 1 s keeps the
    // test quick, as what was sent is the point here.
    proxy.fetch_slew_rates(1.0);
    // The name contains a double quote, so the attribute is put in single quotes and that
    // character stays as it is, while the ampersand is escaped. QTRY_COMPARE polls, so the server
    // may finish taking in the query after the fetch has returned.
    QTRY_COMPARE(server.query(), QByteArray("<getProperties version=\"1.7\" device='a&amp;b\"' "
                                            "name=\"TELESCOPE_SLEW_RATE\"/>\n"
                                            "<getProperties version=\"1.7\" device='a&amp;b\"' "
                                            "name=\"TELESCOPE_TRACK_STATE\"/>\n"));
}

void TestSlewRateDiscovery::endless_stream_stays_bounded()
{
    // The opening is followed by data without end and no closing tag. The limit of 30 s lies far
    // off, so that the size and not the time has to stop the reading.
    FakeIndiServer server({FakeIndiServer::send("<defSwitchVector name=\"TELESCOPE_SLEW_RATE\">"),
                           FakeIndiServer::flood(QByteArray(4096, 'x'))});
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    QString output;
    {
        StdoutCapture capture;
        proxy.fetch_slew_rates(30.0);
        output = capture.take();
    }
    QVERIFY2(output.startsWith("Slew rate lekérdezési hiba: answer exceeds 1048576 bytes"),
             qPrintable(output));
    QCOMPARE(proxy.slew_rates, FALLBACK_LABELS);
}

void TestSlewRateDiscovery::caps_what_reaches_the_window_data()
{
    QTest::addColumn<QByteArray>("switches");
    QTest::addColumn<int>("rates");
    QTest::addColumn<QString>("first_label");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("lines");

    const int max_label = RateAndTrackingDefinition::MAX_LABEL_LENGTH;
    // The ellipsis counts towards the cap: max_label - 1 letters and one more character make
    // exactly max_label.
    const QString shortened = QString(max_label - 1, 'L') + QChar(0x2026);
    QTest::newRow("a label at the cap is kept whole")
        << sw("A", QByteArray(max_label, 'L'), "On") << 1 << QString(max_label, 'L') << 0
        << QStringList();
    // The label leaves 512 bytes of the 1 MiB for the tags around it and the second switch, so the
    // answer as a whole still fits its own cap.
    QTest::newRow("a 1 MiB label is shortened visibly")
        << sw("A", QByteArray(1024 * 1024 - 512, 'L'), "On") + sw("B", "b", "Off") << 2 << shortened
        << 0
        << QStringList{QStringLiteral("Túl hosszú Slew Rate címke rövidítve %1 karakterre (1 db).")
                           .arg(max_label)};
    // The empty label is replaced by the name, which is one character over the label cap. The rate
    // is kept, so a name of this length has to lie within MAX_NAME_LENGTH.
    QTest::newRow("a name used as label is shortened too")
        << sw(QByteArray(max_label + 1, 'L'), "", "On") << 1 << shortened << 0
        << QStringList{QStringLiteral("Túl hosszú Slew Rate címke rövidítve %1 karakterre (1 db).")
                           .arg(max_label)};
    // The four bytes become two UTF-16 units, so the label has max_label - 2 + 2 + 1 = max_label +
    // 1 units. Keeping max_label - 1 of them would split the pair, so the cut moves one back and
    // the result is one unit shorter than the cap.
    QTest::newRow("a label is never cut between the halves of a surrogate pair")
        << sw("A", QByteArray(max_label - 2, 'L') + "\xf0\x9f\x94\xadx", "On") << 1
        << QString(max_label - 2, 'L') + QChar(0x2026) << 0
        << QStringList{QStringLiteral("Túl hosszú Slew Rate címke rövidítve %1 karakterre (1 db).")
                           .arg(max_label)};

    // The one switch that is On, r5000, lies past MAX_RATES. None of the kept ones is On, so the
    // index stays at the 1 that the test sets beforehand.
    QByteArray many_switches;
    for (int i = 0; i < 10000; ++i)
        many_switches += "<defSwitch name=\"r" + QByteArray::number(i) + "\">" +
                         (i == 5000 ? "On" : "Off") + "</defSwitch>";
    QTest::newRow("10000 switches: the first ones are kept, an On past them is ignored")
        << many_switches << RateAndTrackingDefinition::MAX_RATES << "r0" << 1
        << QStringList{QStringLiteral("Túl sok Slew Rate (10000), csak az első %1 használata.")
                           .arg(RateAndTrackingDefinition::MAX_RATES)};

    // The switch that is On is dropped and B is Off, so the previous index 1 is clamped to 0 in a
    // list of one.
    const QByteArray long_name(RateAndTrackingDefinition::MAX_NAME_LENGTH + 1, 'N');
    QTest::newRow("a switch with an overlong name is left out")
        << sw(long_name, "x", "On") + sw("B", "b", "Off") << 1 << "b" << 0
        << QStringList{QStringLiteral("Túl hosszú nevű Slew Rate kihagyva (1 db, legfeljebb %1 "
                                      "karakter használható).")
                           .arg(RateAndTrackingDefinition::MAX_NAME_LENGTH)};
}

// The caps hold for labels, names and the number of rates, and each cap that
// changed the list says so on the console.
void TestSlewRateDiscovery::caps_what_reaches_the_window()
{
    QFETCH(QByteArray, switches);
    QFETCH(int, rates);
    QFETCH(QString, first_label);
    QFETCH(int, index);
    QFETCH(QStringList, lines);

    // The close ends the wait for a tracking state, which would not fit beside a 1 MiB label.
    FakeIndiServer server({FakeIndiServer::send(definition(switches)), FakeIndiServer::close()});
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    // Not 0, so that an index read from the answer, 0 in the label rows, can be told from one that
    // was merely kept.
    proxy.current_rate_idx = 1;
    QString output;
    {
        StdoutCapture capture;
        proxy.fetch_slew_rates(3.0);
        output = capture.take();
    }
    QCOMPARE(proxy.slew_rate_names.size(), rates);
    QCOMPARE(proxy.slew_rates.size(), rates);
    QCOMPARE(proxy.slew_rates.first(), first_label);
    QCOMPARE(proxy.current_rate_idx, index);
    // Checked for the whole list, since first_label covers just the first entry. qAsConst keeps
    // the loop from detaching the list.
    for (const QString &label : qAsConst(proxy.slew_rates))
        QVERIFY(label.size() <= RateAndTrackingDefinition::MAX_LABEL_LENGTH);
    QCOMPARE(output.split('\n', Qt::SkipEmptyParts), lines);
}

void TestSlewRateDiscovery::answer_cap_is_exact_data()
{
    QTest::addColumn<int>("answer_size");
    QTest::addColumn<bool>("read");
    // The sizes are built from the query's own constants, so these rows follow if the cap or the
    // chunk changes; the message checked below has the cap as a fixed number.
    const int cap = MountSettingsQuery::MAX_ANSWER_BYTES;
    QTest::newRow("closing tag ends at the cap") << cap << true;
    QTest::newRow("closing tag ends one byte past the cap") << cap + 1 << false;
    // The most a reader can hold if it has cap - 1 bytes and receives one more full chunk. The
    // closing tag is then in its buffer, but the answer must be turned down all the same.
    QTest::newRow("closing tag ends one receive chunk past the cap")
        << cap + MountSettingsQuery::RECEIVE_CHUNK - 1 << false;
}

// Other properties fill the answer up to the size; the definition comes last.
void TestSlewRateDiscovery::answer_cap_is_exact()
{
    QFETCH(int, answer_size);
    QFETCH(bool, read);
    // Without the trailing line break the last byte of the answer is the end of the closing tag,
    // which the rows place to the byte.
    const QByteArray def = definition(FOUR_RATES).trimmed();
    const QByteArray open = "<defNumberVector name=\"X\">";
    const QByteArray close = "</defNumberVector>";
    // Spaces inside the other property take up what the fixed parts leave. The tracking state
    // comes first, so that nothing is left to wait for once the rates are complete.
    const QByteArray answer =
        TRACKING_OFF + open +
        QByteArray(answer_size - TRACKING_OFF.size() - def.size() - open.size() - close.size(),
                   ' ') +
        close + def;
    // Guards the padding sum: an answer one byte off would test the wrong side of the cap.
    QCOMPARE(answer.size(), answer_size);

    FakeIndiServer server({FakeIndiServer::send(answer)});
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    QString output;
    {
        StdoutCapture capture;
        proxy.fetch_slew_rates(10.0);
        output = capture.take();
    }
    // At the cap the rates are read in silence; past it the size is reported and the standard
    // rates are used, as if there had been no definition.
    if (read) {
        QCOMPARE(output, QString());
        QCOMPARE(proxy.slew_rates, (QStringList{"Guide", "Centering", "Find", "Max"}));
    } else {
        QVERIFY2(output.startsWith("Slew rate lekérdezési hiba: answer exceeds 1048576 bytes"),
                 qPrintable(output));
        QCOMPARE(proxy.slew_rates, FALLBACK_LABELS);
    }
}

void TestSlewRateDiscovery::command_to_server_that_never_reads_times_out()
{
    FakeIndiServer server({}, false);
    // Large enough to fill both socket buffers, so the send has to wait.
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port(),
                          QString(16 * 1024 * 1024, QLatin1Char('d')));
    QString output;
    {
        StdoutCapture capture;
        // The device name is part of the message, which makes it more than 16 MiB long. The
        // failure shows in the return value as well as on the console.
        QVERIFY(!proxy.send_indi_command(
            IndiWriter::new_switch_vector(proxy.device_name, "P", {{"E", true}})));
        output = capture.take();
    }
    // The whole output is compared, so a failed send may print this one line and nothing else.
    QCOMPARE(output,
             QStringLiteral("INDI Socket hiba (127.0.0.1:%1): timed out\n").arg(server.port()));
}

// A server whose accept queue is full drops new SYNs, so a connect hangs
// until its own time limit.
void TestSlewRateDiscovery::connect_to_full_backlog_times_out()
{
    BlackHoleServer server;
    // Port 0 means that the server could not be set up, and the time measured below would say
    // nothing.
    QVERIFY(server.port() != 0);
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port());
    QString output;
    QElapsedTimer timer;
    timer.start();
    {
        StdoutCapture capture;
        proxy.move_west();
        output = capture.take();
    }
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(output,
             QStringLiteral("INDI Socket hiba (127.0.0.1:%1): timed out\n").arg(server.port()));
    // The lower bound shows that the connect really waited and did not fail at once. The upper one
    // shows that the proxy's own limit ended it, as the kernel would go on trying far longer.
    QVERIFY2(elapsed >= 900 && elapsed < 10000, qPrintable(QString::number(elapsed)));
}

// The peer is gone before the message is through: the send fails with a
// console line instead of a SIGPIPE that would end the program.
void TestSlewRateDiscovery::send_to_closed_connection_fails_quietly()
{
    FakeIndiServer server({FakeIndiServer::close()}, false);
    UlvasMountProxy proxy(QStringLiteral("127.0.0.1"), server.port(),
                          QString(16 * 1024 * 1024, QLatin1Char('d')));
    QString output;
    {
        StdoutCapture capture;
        QVERIFY(!proxy.send_indi_command(
            IndiWriter::new_switch_vector(proxy.device_name, "P", {{"E", true}})));
        output = capture.take();
    }
    // The reason after the prefix is left open, because a closed peer can show as a reset or as a
    // broken pipe depending on the moment. A timeout is ruled out, since it would mean that the
    // close went unnoticed.
    const QString prefix = QStringLiteral("INDI Socket hiba (127.0.0.1:%1): ").arg(server.port());
    QVERIFY2(output.startsWith(prefix) && !output.contains("timed out"), qPrintable(output));
}

// The tests need no window, so a main without a GUI application is enough. The moc include after
// it is required because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSlewRateDiscovery)
#include "tst_slewratediscovery.moc"
