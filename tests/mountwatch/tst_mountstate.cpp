/*
 * Runs hand-written INDI XML through IndiStreamFramer into MountState and checks the MountReport
 * that results. Small builders write the messages, read_stream() feeds them chunk by chunk, and
 * each table row pairs a stream with a condition on the final report. The other tests vary the
 * device name, the place where the stream is cut and the length of a message. Each read_stream()
 * call starts with a new framer and a new state, so nothing carries over from one row or cut to
 * the next.
 */
#include "indistreamframer.h"
#include "mountstate.h"

#include <QtTest>

using Check = std::function<bool(const MountReport &)>;
// QTest keeps table values in QVariant, so addColumn and QFETCH need this type registered first.
Q_DECLARE_METATYPE(Check)

// The device's messages, cut from one stream as the server sends them, and what the window is told.
class TestMountState : public QObject
{
    Q_OBJECT

private slots:
    void readsMessages_data();
    void readsMessages();
    void keepsOnlyTheDevice();
    void streamSplitAnywhereReadsTheSame();
    void refusesOverlongMessage();

private:
    // Gives the report as it stands after the last chunk, or after the chunk the framer complained
    // about. The complaint goes to error if the caller passed one.
    static MountReport read_stream(const QList<QByteArray> &chunks, QString *error = nullptr);
};

namespace {

// Some rows and the foreign-device test spell this name out as Scope, so a change here has to be
// made there too.
const QByteArray DEVICE = "Scope";

// Each label is the element's name with an L in front, so 1x is labelled L1x and a check can tell
// labels from names.
QByteArray def_switch(const QByteArray &name, const QList<QPair<QByteArray, bool>> &elements,
                      const QByteArray &state = "Idle")
{
    QByteArray xml = "<defSwitchVector device=\"" + DEVICE + "\" name=\"" + name + "\" state=\"" +
                     state + "\" perm=\"rw\" rule=\"OneOfMany\">\n";
    for (const auto &element : elements)
        xml += "  <defSwitch name=\"" + element.first + "\" label=\"L" + element.first + "\">" +
               (element.second ? "On" : "Off") + "</defSwitch>\n";
    return xml + "</defSwitchVector>\n";
}

// The message attribute is written only when there is text. Nothing is escaped, so names and texts
// must be free of quotes and angle brackets.
QByteArray set_switch(const QByteArray &name, const QList<QPair<QByteArray, bool>> &elements,
                      const QByteArray &state, const QByteArray &message = {})
{
    QByteArray xml = "<setSwitchVector device=\"" + DEVICE + "\" name=\"" + name + "\" state=\"" +
                     state + "\"" + (message.isEmpty() ? "" : " message=\"" + message + "\"") +
                     ">\n";
    for (const auto &element : elements)
        xml += "  <oneSwitch name=\"" + element.first + "\">" + (element.second ? "On" : "Off") +
               "</oneSwitch>\n";
    return xml + "</setSwitchVector>\n";
}

QByteArray coordinates(const QByteArray &ra, const QByteArray &dec)
{
    return "<setNumberVector device=\"" + DEVICE +
           "\" name=\"EQUATORIAL_EOD_COORD\" state=\"Ok\">\n  <oneNumber name=\"RA\">" + ra +
           "</oneNumber>\n  <oneNumber name=\"DEC\">" + dec + "</oneNumber>\n</setNumberVector>\n";
}

QByteArray message(const QByteArray &text)
{
    return "<message device=\"" + DEVICE + "\" timestamp=\"2026-01-01T00:00:00\" message=\"" +
           text + "\"/>\n";
}

// The switch that is on is 3x, third in the list, so a report built from this has rate_index 2.
const QByteArray RATES =
    def_switch("TELESCOPE_SLEW_RATE", {{"1x", false}, {"2x", false}, {"3x", true}, {"4x", false}});

} // namespace

MountReport TestMountState::read_stream(const QList<QByteArray> &chunks, QString *error)
{
    // The list of properties comes from MountState itself, so the framer and the state agree on
    // what is watched.
    IndiStreamFramer framer(QString::fromUtf8(DEVICE), MountState::properties());
    MountState state;
    for (const QByteArray &chunk : chunks) {
        QList<QByteArray> messages;
        const QString problem = framer.feed(chunk, messages);
        // Messages completed before a problem still count: they are applied before the framer's
        // answer is looked at. qAsConst keeps the loop from detaching the list.
        for (const QByteArray &m : qAsConst(messages))
            state.apply(m);
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            break;
        }
    }
    return state.report;
}

void TestMountState::readsMessages_data()
{
    QTest::addColumn<QList<QByteArray>>("stream");
    QTest::addColumn<Check>("check");

    QTest::newRow("a definition makes the device known, no motion yet")
        << QList<QByteArray>{def_switch("CONNECTION", {{"CONNECT", false}, {"DISCONNECT", true}})}
        << Check([](const MountReport &r) {
               return r.device_known && r.driver_connected == false && !r.has_motion();
           });
    // The definition has both switches off, then the update turns one on with state Busy. No
    // message names the other axis, so north_south stays unset.
    QTest::newRow("a busy axis with a switch on is moving")
        << QList<QByteArray>{def_switch("TELESCOPE_MOTION_WE",
                                        {{"MOTION_WEST", false}, {"MOTION_EAST", false}}),
                             set_switch("TELESCOPE_MOTION_WE",
                                        {{"MOTION_WEST", true}, {"MOTION_EAST", false}}, "Busy")}
        << Check([](const MountReport &r) {
               return r.moving() && r.west_east->on == "MOTION_WEST" && !r.north_south;
           });
    // The switch is on as in a real move, but the state is Idle, so has_motion() holds and
    // moving() does not. It also shows that an update counts without a definition before it.
    QTest::newRow("an idle axis with a switch on does not move")
        << QList<QByteArray>{set_switch("TELESCOPE_MOTION_NS", {{"MOTION_NORTH", true}}, "Idle")}
        << Check([](const MountReport &r) { return r.has_motion() && !r.moving(); });
    // The axis stays known after the stop; only the name of its active switch becomes empty.
    QTest::newRow("the axis switched off stops")
        << QList<QByteArray>{set_switch("TELESCOPE_MOTION_NS", {{"MOTION_NORTH", true}}, "Busy"),
                             set_switch("TELESCOPE_MOTION_NS",
                                        {{"MOTION_NORTH", false}, {"MOTION_SOUTH", false}}, "Idle")}
        << Check([](const MountReport &r) { return !r.moving() && r.north_south->on.isEmpty(); });
    QTest::newRow("parked") << QList<QByteArray>{def_switch("TELESCOPE_PARK",
                                                            {{"PARK", true}, {"UNPARK", false}})}
                            << Check([](const MountReport &r) { return r.parked == true; });
    // PARK is already on while the mount is still driving, so parked alone does not mean it has
    // arrived. The Busy state is what sets parking and makes moving() true.
    QTest::newRow("on its way to the park position")
        << QList<QByteArray>{set_switch("TELESCOPE_PARK", {{"PARK", true}, {"UNPARK", false}},
                                        "Busy")}
        << Check([](const MountReport &r) { return r.parked == true && r.parking && r.moving(); });
    // Only RA is sent, without DEC: the Busy state of the coordinates is enough to count as a
    // slew.
    QTest::newRow("a slew to a target moves the mount")
        << QList<QByteArray>{"<setNumberVector device=\"Scope\" name=\"EQUATORIAL_EOD_COORD\" "
                             "state=\"Busy\"><oneNumber name=\"RA\">1</oneNumber>"
                             "</setNumberVector>"}
        << Check([](const MountReport &r) { return r.slewing && r.moving(); });
    // The Busy state does not delay the result: TRACK_ON being on is enough for tracking to be
    // true.
    QTest::newRow("tracking switched by another client")
        << QList<QByteArray>{def_switch("TELESCOPE_TRACK_STATE",
                                        {{"TRACK_ON", false}, {"TRACK_OFF", true}}),
                             set_switch("TELESCOPE_TRACK_STATE",
                                        {{"TRACK_ON", true}, {"TRACK_OFF", false}}, "Busy")}
        << Check([](const MountReport &r) { return r.tracking == true; });
    QTest::newRow("no tracking property: tracking unknown")
        << QList<QByteArray>{RATES} << Check([](const MountReport &r) { return !r.tracking; });
    QTest::newRow("slew rates with labels and the one on")
        << QList<QByteArray>{RATES} << Check([](const MountReport &r) {
               return r.rate_names == QStringList{"1x", "2x", "3x", "4x"} &&
                      r.rate_labels.first() == "L1x" && r.rate_index == 2;
           });
    // The update names two of the four rates. It turns 3x off and 1x on, so rate_index goes from 2
    // to 0 while the unnamed ones stay off.
    QTest::newRow("slew rate changed by another client")
        << QList<QByteArray>{RATES,
                             set_switch("TELESCOPE_SLEW_RATE", {{"1x", true}, {"3x", false}}, "Ok")}
        << Check([](const MountReport &r) { return r.rate_index == 0; });
    QTest::newRow("coordinates as decimals")
        << QList<QByteArray>{coordinates("5.5", "-12.25")} << Check([](const MountReport &r) {
               return qFuzzyCompare(*r.ra_hours, 5.5) && qFuzzyCompare(*r.dec_degrees, -12.25);
           });
    // 5:30:00 is 5 + 30/60 = 5.5 hours, and -12:15:00 is -(12 + 15/60) = -12.25 degrees: the minus
    // sign covers the minutes as well.
    QTest::newRow("coordinates as sexagesimal")
        << QList<QByteArray>{coordinates("5:30:00", "-12:15:00")}
        << Check([](const MountReport &r) {
               return qFuzzyCompare(*r.ra_hours, 5.5) && qFuzzyCompare(*r.dec_degrees, -12.25);
           });
    QTest::newRow("a warning for the device is a refusal")
        << QList<QByteArray>{message(
               "[WARNING] Please unpark the mount before issuing any motion/sync commands.")}
        << Check([](const MountReport &r) {
               return r.refusal_count == 1 && r.refusal.startsWith("[WARNING] Please unpark");
           });
    QTest::newRow("a plain message is no refusal")
        << QList<QByteArray>{message("[INFO] Slewing")}
        << Check([](const MountReport &r) { return r.refusal_count == 0; });
    // The Alert state makes this a refusal and the message attribute gives its text. The count
    // must be exactly 1, so state and text together are one refusal.
    QTest::newRow("an alert answer is a refusal, with its message")
        << QList<QByteArray>{set_switch("TELESCOPE_MOTION_WE", {{"MOTION_WEST", false}}, "Alert",
                                        "Mount is parked")}
        << Check([](const MountReport &r) {
               return r.refusal == "Mount is parked" && r.refusal_count == 1 && !r.moving();
           });
    // With the property gone there is no chosen rate either, which the report shows as a negative
    // rate_index.
    QTest::newRow("a deleted property is forgotten")
        << QList<QByteArray>{RATES, "<delProperty device=\"Scope\" name=\"TELESCOPE_SLEW_RATE\"/>"}
        << Check([](const MountReport &r) { return r.rate_names.isEmpty() && r.rate_index < 0; });
    // Without a name attribute, delProperty takes away the whole device, so device_known falls
    // back to false along with the rates.
    QTest::newRow("a deleted device is forgotten")
        << QList<QByteArray>{RATES, "<delProperty device=\"Scope\"/>"}
        << Check([](const MountReport &r) { return !r.device_known && r.rate_names.isEmpty(); });
}

void TestMountState::readsMessages()
{
    QFETCH(QList<QByteArray>, stream);
    QFETCH(Check, check);
    QString error;
    // The row's messages are joined into one chunk, so the framer has to find their boundaries
    // itself.
    QVERIFY(check(read_stream({stream.join()}, &error)));
    QCOMPARE(error, QString());
}

void TestMountState::keepsOnlyTheDevice()
{
    // Only the device attribute differs from RATES, so nothing but the name can keep these rates
    // out of the report.
    QByteArray other = RATES;
    other.replace("device=\"Scope\"", "device=\"Other\"");
    // Here the device is right but the property is not watched, and that must not make the device
    // known.
    QByteArray unwatched = def_switch("SOME_PROPERTY", {{"A", true}});
    const MountReport report = read_stream({other + unwatched});
    QVERIFY(report.rate_names.isEmpty());
    QVERIFY(report.device_known == false);
}

void TestMountState::streamSplitAnywhereReadsTheSame()
{
    const QByteArray stream = RATES + coordinates("1:00:00", "45");
    const MountReport whole = read_stream({stream});
    // Cuts run from 1 to size - 1, so both chunks hold something and each tag, name and number
    // gets split at some point.
    for (int cut = 1; cut < stream.size(); ++cut)
        QCOMPARE(read_stream({stream.left(cut), stream.mid(cut)}), whole);
}

void TestMountState::refusesOverlongMessage()
{
    QString error;
    // This element is opened and never closed. The 20 chunks of 64 KiB that follow add up to 1.25
    // MiB, so the framer's limit must lie below that for the test to pass.
    QList<QByteArray> stream{"<defTextVector device=\"Scope\" name=\"X\"><defText name=\"a\">"};
    for (int i = 0; i < 20; ++i)
        stream.append(QByteArray(64 * 1024, 'a'));
    read_stream(stream, &error);
    QVERIFY2(error.contains("longer than"), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestMountState)
#include "tst_mountstate.moc"
