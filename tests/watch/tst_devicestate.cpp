/*
 * Checks the path from raw INDI bytes to the report shown to the user: IndiStreamFramer cuts a
 * stream into messages for one device, and DeviceState applies them to a DeviceReport. Small
 * builders at the top write the XML, and tables pair a stream with either a condition on the final
 * report or the exact messages expected. read_stream() runs the full path, while frame() stops
 * after the framer to show where messages were cut. Several tests feed the same bytes whole and in
 * pieces, because the result must not depend on how the network splits them.
 */
#include "mount/indi/indinames.h"
#include "mount/indi/indistreamframer.h"
#include "watch/devicestate.h"

#include <QtTest>
#include <cmath>
#include <limits>

using Check = std::function<bool(const DeviceReport &)>;
// Lets a condition be stored as a column of a test table.
Q_DECLARE_METATYPE(Check)

// The device's messages, cut from one stream as the server sends them, and what the window is told.
class TestDeviceState : public QObject
{
    Q_OBJECT

private slots:
    void reads_messages_data();
    void reads_messages();
    void keeps_only_the_device();
    void reads_on_past_bad_messages_data();
    void reads_on_past_bad_messages();
    void cuts_messages_whole_data();
    void cuts_messages_whole();
    void reads_at_once_what_arrived();
    void stream_split_anywhere_reads_the_same_data();
    void stream_split_anywhere_reads_the_same();
    void refuses_overlong_message();
    void reads_message_up_to_the_limit();
    void report_with_no_number_equals_itself();

private:
    static DeviceReport read_stream(const QList<QByteArray> &chunks, QString *error = nullptr);
    // What the framer hands on, each message as it is, and how many it passed over unread.
    static QList<QByteArray> frame(const QList<QByteArray> &chunks, QString *error = nullptr,
                                   quint64 *unreadable = nullptr);
};

namespace {

// Must stay above RATES, MOVING_WEST and FOCUSER: constants in one source file are initialised
// from top to bottom, and those are built from it at program start. The name is also written out
// as Scope in literal messages and in other(), so it has to be changed there too.
const QByteArray DEVICE = "Scope";

// The label is the name with an L in front, 1x becoming L1x, so a test can tell whether a name or
// a label was read.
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

// Writes just the elements it is given, so a test can send an update that names only some of a
// property's switches. The message attribute is left out when the text is empty.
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

// The values go in as text, unchecked, so that rows can send sexagesimal numbers, nan or inf.
QByteArray coordinates(const QByteArray &ra, const QByteArray &dec)
{
    return "<setNumberVector device=\"" + DEVICE +
           "\" name=\"EQUATORIAL_EOD_COORD\" state=\"Ok\">\n  <oneNumber name=\"RA\">" + ra +
           "</oneNumber>\n  <oneNumber name=\"DEC\">" + dec + "</oneNumber>\n</setNumberVector>\n";
}

// The text is not escaped: some rows need a bare & or bytes that are not UTF-8 to reach the framer
// as they are.
QByteArray message(const QByteArray &text)
{
    return "<message device=\"" + DEVICE + "\" timestamp=\"2026-01-01T00:00:00\" message=\"" +
           text + "\"/>\n";
}

// The third of four rates is on, which the report gives as index 2.
const QByteArray RATES =
    def_switch("TELESCOPE_SLEW_RATE", {{"1x", false}, {"2x", false}, {"3x", true}, {"4x", false}});

// Both halves are needed for motion: the state Busy and a direction switched on.
const QByteArray MOVING_WEST =
    set_switch("TELESCOPE_MOTION_WE", {{"MOTION_WEST", true}, {"MOTION_EAST", false}}, "Busy");

// A rate list whose labels a serial mount's firmware wrote in Latin-1 (a degree sign).
const QByteArray LATIN1_RATES = "<defSwitchVector device=\"Scope\" name=\"TELESCOPE_SLEW_RATE\" "
                                "state=\"Idle\" perm=\"rw\" rule=\"OneOfMany\">"
                                "<defSwitch name=\"1x\" label=\"1\xB0/s\">On</defSwitch>"
                                "<defSwitch name=\"2x\" label=\"2\xB0/s\">Off</defSwitch>"
                                "</defSwitchVector>\n";

// Builds a vector with one element, whose tag follows the outer one: defNumber inside a
// definition, oneNumber inside an update.
QByteArray number(const QByteArray &tag, const QByteArray &name, const QByteArray &element,
                  const QByteArray &value, const QByteArray &state)
{
    const QByteArray one = tag.startsWith("def") ? "defNumber" : "oneNumber";
    return "<" + tag + " device=\"" + DEVICE + "\" name=\"" + name + "\" state=\"" + state +
           "\">\n  <" + one + " name=\"" + element + "\">" + value + "</" + one + ">\n</" + tag +
           ">\n";
}

// The focuser simulator's definitions once connected, at 50000 of 100000.
const QByteArray FOCUSER =
    def_switch("FOCUS_MOTION", {{"FOCUS_INWARD", true}, {"FOCUS_OUTWARD", false}}, "Ok") +
    number("defNumberVector", "REL_FOCUS_POSITION", "FOCUS_RELATIVE_POSITION", "0", "Ok") +
    number("defNumberVector", "ABS_FOCUS_POSITION", "FOCUS_ABSOLUTE_POSITION", "50000", "Ok") +
    number("defNumberVector", "FOCUS_MAX", "FOCUS_MAX_VALUE", "100000", "Ok");

// Turns a message for our device into the same message for another. It works on its own copy, so
// constants such as RATES stay as they are.
QByteArray other(QByteArray xml)
{
    return xml.replace("device=\"Scope\"", "device=\"Other\"");
}

} // namespace

// Uses a new framer and a new state for each call, so nothing carries over between streams. It
// stops at the first chunk the framer reports a problem with; error is written only then, so
// callers pass in an empty string and check that it stayed empty.
DeviceReport TestDeviceState::read_stream(const QList<QByteArray> &chunks, QString *error)
{
    // The framer is told the device and the properties to watch. What is for others never reaches
    // the state.
    IndiStreamFramer framer(QString::fromUtf8(DEVICE), DeviceState::properties());
    DeviceState state;
    for (const QByteArray &chunk : chunks) {
        // A new list for each chunk: feed() adds to the list it is given, so a shared one would
        // have earlier messages applied again.
        QList<IndiVector> messages;
        const QString problem = framer.feed(chunk, messages);
        // Comes before the problem is looked at, so messages cut from a chunk ahead of the trouble
        // still count.
        for (const IndiVector &m : qAsConst(messages))
            state.apply(m);
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            break;
        }
    }
    return state.report;
}

// Runs the framer alone, through the feed() that hands on message bytes instead of parsed vectors.
// Here one list collects the messages of all chunks.
QList<QByteArray> TestDeviceState::frame(const QList<QByteArray> &chunks, QString *error,
                                         quint64 *unreadable)
{
    IndiStreamFramer framer(QString::fromUtf8(DEVICE), DeviceState::properties());
    QList<QByteArray> messages;
    for (const QByteArray &chunk : chunks) {
        const QString problem = framer.feed(chunk, messages);
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            break;
        }
    }
    // Read after the loop because the framer keeps one running count over the chunks it was fed.
    if (unreadable)
        *unreadable = framer.unreadable();
    return messages;
}

// Each row is a list of messages and a condition that the report must meet after the last of them.
// reads_messages() joins the list into one chunk first.
void TestDeviceState::reads_messages_data()
{
    QTest::addColumn<QList<QByteArray>>("stream");
    QTest::addColumn<Check>("check");

    QTest::newRow("a definition makes the device known, no motion yet")
        << QList<QByteArray>{def_switch("CONNECTION", {{"CONNECT", false}, {"DISCONNECT", true}})}
        << Check([](const DeviceReport &r) {
               return r.device_known && r.driver_connected == false && !r.has_motion();
           });
    // The definition alone shows an axis at rest; the Busy update sets it moving. The other axis
    // was never mentioned, so it stays absent rather than stopped.
    QTest::newRow("a busy axis with a switch on is moving")
        << QList<QByteArray>{def_switch("TELESCOPE_MOTION_WE",
                                        {{"MOTION_WEST", false}, {"MOTION_EAST", false}}),
                             set_switch("TELESCOPE_MOTION_WE",
                                        {{"MOTION_WEST", true}, {"MOTION_EAST", false}}, "Busy")}
        << Check([](const DeviceReport &r) {
               return r.moving() && r.west_east->on == "MOTION_WEST" && !r.north_south;
           });
    // A direction may still be on in an Idle update. The axis is known then, but does not count as
    // moving.
    QTest::newRow("an idle axis with a switch on does not move")
        << QList<QByteArray>{set_switch("TELESCOPE_MOTION_NS", {{"MOTION_NORTH", true}}, "Idle")}
        << Check([](const DeviceReport &r) { return r.has_motion() && !r.moving(); });
    QTest::newRow("the axis switched off stops")
        << QList<QByteArray>{set_switch("TELESCOPE_MOTION_NS", {{"MOTION_NORTH", true}}, "Busy"),
                             set_switch("TELESCOPE_MOTION_NS",
                                        {{"MOTION_NORTH", false}, {"MOTION_SOUTH", false}}, "Idle")}
        << Check([](const DeviceReport &r) { return !r.moving() && r.north_south->on.isEmpty(); });
    QTest::newRow("parked") << QList<QByteArray>{def_switch("TELESCOPE_PARK",
                                                            {{"PARK", true}, {"UNPARK", false}})}
                            << Check([](const DeviceReport &r) { return r.parked == true; });
    // PARK is already on while the mount is still on its way, so parked alone does not mean that
    // it stands still; parking and moving() tell the difference.
    QTest::newRow("on its way to the park position")
        << QList<QByteArray>{set_switch("TELESCOPE_PARK", {{"PARK", true}, {"UNPARK", false}},
                                        "Busy")}
        << Check([](const DeviceReport &r) { return r.parked == true && r.parking && r.moving(); });
    // There is no switch for a slew to a target: the Busy state of the coordinates is the sign of
    // it.
    QTest::newRow("a slew to a target moves the mount")
        << QList<QByteArray>{"<setNumberVector device=\"Scope\" name=\"EQUATORIAL_EOD_COORD\" "
                             "state=\"Busy\"><oneNumber name=\"RA\">1</oneNumber>"
                             "</setNumberVector>"}
        << Check([](const DeviceReport &r) { return r.slewing && r.moving(); });
    QTest::newRow("tracking switched by another client")
        << QList<QByteArray>{def_switch("TELESCOPE_TRACK_STATE",
                                        {{"TRACK_ON", false}, {"TRACK_OFF", true}}),
                             set_switch("TELESCOPE_TRACK_STATE",
                                        {{"TRACK_ON", true}, {"TRACK_OFF", false}}, "Busy")}
        << Check([](const DeviceReport &r) { return r.tracking == true; });
    QTest::newRow("no tracking property: tracking unknown")
        << QList<QByteArray>{RATES} << Check([](const DeviceReport &r) { return !r.tracking; });
    QTest::newRow("slew rates with labels and the one on")
        << QList<QByteArray>{RATES} << Check([](const DeviceReport &r) {
               return r.rate_names == QStringList{"1x", "2x", "3x", "4x"} &&
                      r.rate_labels.first() == "L1x" && r.rate_index == 2;
           });
    // The update names two of the four rates. The index still counts through the defined list,
    // where 1x is at 0.
    QTest::newRow("slew rate changed by another client")
        << QList<QByteArray>{RATES,
                             set_switch("TELESCOPE_SLEW_RATE", {{"1x", true}, {"3x", false}}, "Ok")}
        << Check([](const DeviceReport &r) { return r.rate_index == 0; });
    QTest::newRow("coordinates as decimals")
        << QList<QByteArray>{coordinates("5.5", "-12.25")} << Check([](const DeviceReport &r) {
               return qFuzzyCompare(*r.ra_hours, 5.5) && qFuzzyCompare(*r.dec_degrees, -12.25);
           });
    // 5:30:00 is 5 + 30/60 = 5.5 hours. The minus sign covers the minutes too: -12:15:00 is -(12 +
    // 15/60) = -12.25, not -11.75.
    QTest::newRow("coordinates as sexagesimal")
        << QList<QByteArray>{coordinates("5:30:00", "-12:15:00")}
        << Check([](const DeviceReport &r) {
               return qFuzzyCompare(*r.ra_hours, 5.5) && qFuzzyCompare(*r.dec_degrees, -12.25);
           });
    QTest::newRow("a warning for the device is a refusal")
        << QList<QByteArray>{message(
               "[WARNING] Please unpark the mount before issuing any motion/sync commands.")}
        << Check([](const DeviceReport &r) {
               return r.refusal_count == 1 && r.refusal.startsWith("[WARNING] Please unpark");
           });
    QTest::newRow("a plain message is no refusal")
        << QList<QByteArray>{message("[INFO] Slewing")}
        << Check([](const DeviceReport &r) { return r.refusal_count == 0; });
    // Here the state Alert makes the refusal, and its text comes from the vector's message
    // attribute; the text needs no warning tag.
    QTest::newRow("an alert answer is a refusal, with its message")
        << QList<QByteArray>{set_switch("TELESCOPE_MOTION_WE", {{"MOTION_WEST", false}}, "Alert",
                                        "Mount is parked")}
        << Check([](const DeviceReport &r) {
               return r.refusal == "Mount is parked" && r.refusal_count == 1 && !r.moving();
           });
    QTest::newRow("a warning to the whole device names no property")
        << QList<QByteArray>{message("[WARNING] Please unpark the mount.")}
        << Check([](const DeviceReport &r) { return r.refusal_property.isEmpty(); });
    QTest::newRow("an alert names its property")
        << QList<QByteArray>{set_switch("TELESCOPE_MOTION_WE", {{"MOTION_WEST", false}}, "Alert",
                                        "Mount is parked")}
        << Check([](const DeviceReport &r) { return r.refusal_property == IndiNames::MOTION_WE; });
    // The other way round: the state is Ok, but the tagged text counts as a refusal, and only
    // once.
    QTest::newRow("a warning in a vector's message names the vector")
        << QList<QByteArray>{RATES, set_switch("TELESCOPE_SLEW_RATE", {{"1x", true}}, "Ok",
                                               "[WARNING] Rate limited by the hand controller")}
        << Check([](const DeviceReport &r) {
               return r.refusal_count == 1 && r.refusal_property == IndiNames::SLEW_RATE &&
                      r.refusal.startsWith("[WARNING] Rate limited");
           });
    // Positions let a reader of the report tell whether a refusal came before or after an answer.
    // They begin above 0, since value() gives 0 for a property that was never answered.
    QTest::newRow("an answer's place in the stream: the warning came before it")
        << QList<QByteArray>{message("[WARNING] Please unpark the mount."),
                             set_switch("TELESCOPE_MOTION_WE", {{"MOTION_WEST", false}}, "Idle")}
        << Check([](const DeviceReport &r) {
               return r.refusal_position > 0 &&
                      r.refusal_position < r.set_positions.value(IndiNames::MOTION_WE);
           });
    // The same comparison with the order turned round: the rate was accepted first, and the later
    // warning belongs to something else.
    QTest::newRow("an answer's place in the stream: the warning came after it")
        << QList<QByteArray>{RATES, set_switch("TELESCOPE_SLEW_RATE", {{"1x", true}}, "Ok"),
                             message("[WARNING] Telescope is Parked, Unpark before tracking.")}
        << Check([](const DeviceReport &r) {
               return r.set_positions.value(IndiNames::SLEW_RATE) > 0 &&
                      r.refusal_position > r.set_positions.value(IndiNames::SLEW_RATE);
           });
    // Only set messages are recorded as answers; a definition arrives without anything having been
    // asked.
    QTest::newRow("a definition is no answer")
        << QList<QByteArray>{RATES}
        << Check([](const DeviceReport &r) { return r.set_positions.isEmpty(); });
    // A good position comes first, so the row also shows that the old one is dropped and not left
    // standing as if it were current.
    QTest::newRow("coordinates that are no number are unknown")
        << QList<QByteArray>{coordinates("5", "10"), coordinates("nan", "nan")}
        << Check([](const DeviceReport &r) { return !r.ra_hours && !r.dec_degrees; });
    QTest::newRow("infinite coordinates are unknown")
        << QList<QByteArray>{coordinates("inf", "-inf")}
        << Check([](const DeviceReport &r) { return !r.ra_hours && !r.dec_degrees; });
    QTest::newRow("coordinates out of any range are unknown")
        << QList<QByteArray>{coordinates("1e300", "-1e300")}
        << Check([](const DeviceReport &r) { return !r.ra_hours && !r.dec_degrees; });
    // 1e999 is beyond the range of a double. It spoils the whole coordinate, in the leading part
    // as well as in the minutes.
    QTest::newRow("a sexagesimal part too large for a number is unknown")
        << QList<QByteArray>{coordinates("1e999:00:00", "10:1e999")}
        << Check([](const DeviceReport &r) { return !r.ra_hours && !r.dec_degrees; });
    QTest::newRow("right ascension past 24 h, declination past 90 degrees are unknown")
        << QList<QByteArray>{coordinates("24.5", "-90.5")}
        << Check([](const DeviceReport &r) { return !r.ra_hours && !r.dec_degrees; });
    // The limits themselves are allowed, unlike 24.5 and -90.5 in the row before. Exact comparison
    // is fine because both numbers can be held exactly in a double.
    QTest::newRow("the ends of the ranges are positions")
        << QList<QByteArray>{coordinates("24:00:00", "-90")} << Check([](const DeviceReport &r) {
               return r.ra_hours == 24.0 && r.dec_degrees == -90.0;
           });
    // Without the property nobody can say whether the mount stopped, so its name is kept in
    // motion_unknown instead of the axis being shown at rest.
    QTest::newRow("an axis deleted while it moved is unknown, not stopped")
        << QList<QByteArray>{MOVING_WEST,
                             "<delProperty device=\"Scope\" name=\"TELESCOPE_MOTION_WE\"/>"}
        << Check([](const DeviceReport &r) {
               return !r.west_east && r.motion_unknown == QStringList{IndiNames::MOTION_WE};
           });
    // An axis that was standing still when it was deleted leaves no doubt behind, so nothing is
    // listed.
    QTest::newRow("an axis deleted while it stood is just gone")
        << QList<QByteArray>{set_switch("TELESCOPE_MOTION_NS", {{"MOTION_NORTH", false}}, "Idle"),
                             "<delProperty device=\"Scope\" name=\"TELESCOPE_MOTION_NS\"/>"}
        << Check(
               [](const DeviceReport &r) { return !r.north_south && r.motion_unknown.isEmpty(); });
    QTest::newRow("an unknown axis defined again is known")
        << QList<QByteArray>{MOVING_WEST,
                             "<delProperty device=\"Scope\" name=\"TELESCOPE_MOTION_WE\"/>",
                             def_switch("TELESCOPE_MOTION_WE",
                                        {{"MOTION_WEST", false}, {"MOTION_EAST", false}})}
        << Check([](const DeviceReport &r) {
               return r.west_east && !r.moving() && r.motion_unknown.isEmpty();
           });
    // moving() turns false although both motions may still be going on, so a reader has to look at
    // motion_unknown as well. The names are compared in order: coordinates, then park.
    QTest::newRow("a slew and a parking deleted on their way are unknown")
        << QList<QByteArray>{"<setNumberVector device=\"Scope\" name=\"EQUATORIAL_EOD_COORD\" "
                             "state=\"Busy\"><oneNumber name=\"RA\">1</oneNumber>"
                             "</setNumberVector>",
                             set_switch("TELESCOPE_PARK", {{"PARK", true}}, "Busy"),
                             "<delProperty device=\"Scope\" name=\"EQUATORIAL_EOD_COORD\"/>",
                             "<delProperty device=\"Scope\" name=\"TELESCOPE_PARK\"/>"}
        << Check([](const DeviceReport &r) {
               return !r.moving() &&
                      r.motion_unknown == QStringList{IndiNames::COORDINATES, IndiNames::PARK};
           });
    using Side = DeviceReport::PierSide;
    // Built once and used as the starting point of the pier side rows, with east on.
    const QByteArray pier_east =
        def_switch("TELESCOPE_PIER_SIDE", {{"PIER_WEST", false}, {"PIER_EAST", true}});
    QTest::newRow("the pier side the driver reports")
        << QList<QByteArray>{pier_east}
        << Check([](const DeviceReport &r) { return r.pier_side == Side::East; });
    QTest::newRow("the other pier side after a flip")
        << QList<QByteArray>{pier_east,
                             set_switch("TELESCOPE_PIER_SIDE",
                                        {{"PIER_WEST", true}, {"PIER_EAST", false}}, "Ok")}
        << Check([](const DeviceReport &r) { return r.pier_side == Side::West; });
    // PIER_EAST is not mentioned, yet it must not stay on beside PIER_WEST: in a one-of-many
    // switch, the one newly turned on takes over.
    QTest::newRow("an update naming only the side that turned On")
        << QList<QByteArray>{pier_east,
                             set_switch("TELESCOPE_PIER_SIDE", {{"PIER_WEST", true}}, "Ok")}
        << Check([](const DeviceReport &r) { return r.pier_side == Side::West; });
    // Both sides off must clear the value; keeping the last known side would show a guess as a
    // fact.
    QTest::newRow("no side On: the pier side is unknown")
        << QList<QByteArray>{pier_east,
                             set_switch("TELESCOPE_PIER_SIDE",
                                        {{"PIER_WEST", false}, {"PIER_EAST", false}}, "Idle")}
        << Check([](const DeviceReport &r) { return !r.pier_side; });
    QTest::newRow("a deleted pier side is unknown")
        << QList<QByteArray>{pier_east,
                             "<delProperty device=\"Scope\" name=\"TELESCOPE_PIER_SIDE\"/>"}
        << Check([](const DeviceReport &r) { return !r.pier_side && r.device_known; });
    // The focuser's definitions come in state Ok, and that must not count as a finished step:
    // steps_ended stays 0. A focuser alone also gives the report no mount motion.
    QTest::newRow("a focuser's definitions: steppable by count, where it stands, its range")
        << QList<QByteArray>{FOCUSER} << Check([](const DeviceReport &r) {
               const FocuserReport &f = r.focuser;
               return r.device_known && f.motion_defined && f.relative_defined &&
                      !f.timer_defined && !f.abort_defined && f.position == 50000.0 &&
                      f.maximum == 100000.0 && !f.busy() && f.steps_ended == 0 && !r.has_motion();
           });
    // The position follows the updates while the step is running, but the step is not counted as
    // ended until its state leaves Busy.
    QTest::newRow("a step answered: busy while it moves, one step ended once it is done")
        << QList<QByteArray>{FOCUSER,
                             number("setNumberVector", "ABS_FOCUS_POSITION",
                                    "FOCUS_ABSOLUTE_POSITION", "50050", "Busy"),
                             number("setNumberVector", "REL_FOCUS_POSITION",
                                    "FOCUS_RELATIVE_POSITION", "100", "Busy")}
        << Check([](const DeviceReport &r) {
               return r.focuser.busy() && r.focuser.steps_ended == 0 &&
                      r.focuser.position == 50050.0 &&
                      r.set_positions.contains(IndiNames::REL_FOCUS_POSITION);
           });
    // The Ok makes one ended step and the Alert a second, so someone waiting for the end is not
    // left waiting by a failure. The Alert has no text, so the property name serves as the
    // refusal.
    QTest::newRow("a step's end counts, also when it failed")
        << QList<QByteArray>{FOCUSER,
                             number("setNumberVector", "REL_FOCUS_POSITION",
                                    "FOCUS_RELATIVE_POSITION", "100", "Ok"),
                             number("setNumberVector", "REL_FOCUS_POSITION",
                                    "FOCUS_RELATIVE_POSITION", "100", "Alert")}
        << Check([](const DeviceReport &r) {
               return !r.focuser.busy() && r.focuser.steps_ended == 2 &&
                      r.refusal == IndiNames::REL_FOCUS_POSITION &&
                      r.refusal_property == IndiNames::REL_FOCUS_POSITION;
           });
    // A timer is enough to make a focuser steppable. A position of nan and a negative maximum are
    // both left out of the report.
    QTest::newRow("a timer-only focuser with an abort; a position that is no number")
        << QList<QByteArray>{number("defNumberVector", "FOCUS_TIMER", "FOCUS_TIMER_VALUE", "0",
                                    "Idle"),
                             def_switch("FOCUS_ABORT_MOTION", {{"ABORT", false}}),
                             number("defNumberVector", "ABS_FOCUS_POSITION",
                                    "FOCUS_ABSOLUTE_POSITION", "nan", "Ok"),
                             number("defNumberVector", "FOCUS_MAX", "FOCUS_MAX_VALUE", "-5", "Ok")}
        << Check([](const DeviceReport &r) {
               return r.focuser.timer_defined && r.focuser.abort_defined && r.focuser.steppable() &&
                      !r.focuser.position && !r.focuser.maximum;
           });
    // motion_defined stays, since only the position properties were deleted, but direction
    // switches alone do not make the focuser steppable.
    QTest::newRow("a focuser's deleted property is forgotten")
        << QList<QByteArray>{FOCUSER, "<delProperty device=\"Scope\" name=\"REL_FOCUS_POSITION\"/>",
                             "<delProperty device=\"Scope\" name=\"ABS_FOCUS_POSITION\"/>"}
        << Check([](const DeviceReport &r) {
               return !r.focuser.steppable() && !r.focuser.position && r.focuser.motion_defined;
           });
    // A negative index means that no rate is chosen; a leftover 2 would point into an empty list.
    QTest::newRow("a deleted property is forgotten")
        << QList<QByteArray>{RATES, "<delProperty device=\"Scope\" name=\"TELESCOPE_SLEW_RATE\"/>"}
        << Check([](const DeviceReport &r) { return r.rate_names.isEmpty() && r.rate_index < 0; });
    // delProperty without a name stands for the whole device, so device_known is cleared as well.
    QTest::newRow("a deleted device is forgotten")
        << QList<QByteArray>{RATES, "<delProperty device=\"Scope\"/>"}
        << Check([](const DeviceReport &r) { return !r.device_known && r.rate_names.isEmpty(); });
}

// Joining the messages into one chunk makes the framer find the borders itself. The rows are sent
// again in separate chunks only in the test for bad messages.
void TestDeviceState::reads_messages()
{
    QFETCH(QList<QByteArray>, stream);
    QFETCH(Check, check);
    QString error;
    QVERIFY(check(read_stream({stream.join()}, &error)));
    QCOMPARE(error, QString());
}

void TestDeviceState::keeps_only_the_device()
{
    QByteArray other = RATES;
    other.replace("device=\"Scope\"", "device=\"Other\"");
    // This one is for our device but names a property that is not watched. It is filtered out as
    // well, so it does not even make the device known.
    QByteArray unwatched = def_switch("SOME_PROPERTY", {{"A", true}});
    const DeviceReport report = read_stream({other + unwatched});
    QVERIFY(report.rate_names.isEmpty());
    QVERIFY(report.device_known == false);
}

// Each row puts something broken into the stream and then checks that later messages, or the
// readable rest of the same one, still arrive. Messages for our device with bad bytes are
// repaired, while those with broken XML are skipped.
void TestDeviceState::reads_on_past_bad_messages_data()
{
    QTest::addColumn<QList<QByteArray>>("stream");
    QTest::addColumn<Check>("check");

    // True only if both RATES and MOVING_WEST were read, so it fails when the bad message swallows
    // either of the two that follow.
    const Check rates_read = [](const DeviceReport &r) {
        return r.rate_names == QStringList{"1x", "2x", "3x", "4x"} && r.west_east && r.moving();
    };
    // Our own messages, decoded leniently.
    QTest::newRow("a Latin-1 degree sign in our rate labels, in the first chunk")
        << QList<QByteArray>{LATIN1_RATES} << Check([](const DeviceReport &r) {
               return r.rate_labels == QStringList{QString::fromUtf8("1\uFFFD/s"),
                                                   QString::fromUtf8("2\uFFFD/s")} &&
                      r.rate_index == 0;
           });
    // The literal is split because C is also a hexadecimal digit: written together, the escape
    // would take it in as part of the byte's value.
    QTest::newRow("a Latin-1 byte in our own warning")
        << QList<QByteArray>{message("[WARNING] Motor temperature 71\xB0"
                                     "C")}
        << Check([](const DeviceReport &r) {
               return r.refusal == QString::fromUtf8("[WARNING] Motor temperature 71\uFFFDC");
           });
    // Three faults in a row: a three-byte character missing its last byte, an overlong form of a
    // slash, and an encoded surrogate. Decoders differ in how many replacement characters they put
    // for each, so the check asks for at least three. The valid é at the end must survive.
    QTest::newRow("UTF-8 cut short and overlong forms in our own warning")
        << QList<QByteArray>{message("[WARNING] \xE2\x82 \xC0\xAF \xED\xA0\x80 ok \xC3\xA9")}
        << Check([](const DeviceReport &r) {
               return r.refusal_count == 1 && r.refusal.endsWith(QString::fromUtf8(" ok \u00E9")) &&
                      r.refusal.count(QChar(0xFFFD)) >= 3;
           });
    // The length is given because the text holds a NUL, at which the constructor without a length
    // would stop: 10 bytes of tag and blank plus 6 more are 16.
    QTest::newRow("control characters and a NUL in our own warning")
        << QList<QByteArray>{message(QByteArray("[WARNING] a\x01"
                                                "b\x00"
                                                "c\x1B",
                                                16))}
        << Check([](const DeviceReport &r) {
               return r.refusal == QString::fromUtf8("[WARNING] a\uFFFDb\uFFFDc\uFFFD");
           });
    // A bare & makes the XML invalid, which is not repaired as a bad byte is. The warning is lost,
    // so the count stays 0, but the stream goes on.
    QTest::newRow("our own message with a bare & is skipped, the next one read")
        << QList<QByteArray>{message("[WARNING] Tom & Jerry"), RATES, MOVING_WEST}
        << Check([](const DeviceReport &r) {
               return r.refusal_count == 0 && r.rate_names.size() == 4 && r.moving();
           });
    // Other devices' messages, read past.
    QTest::newRow("another device's Latin-1 text")
        << QList<QByteArray>{other(LATIN1_RATES), RATES, MOVING_WEST} << rates_read;
    // This message names no device at all, so it is not ours, and its bad byte must not matter.
    QTest::newRow("a server-wide message with a Latin-1 byte")
        << QList<QByteArray>{"<message timestamp=\"2026-01-01T00:00:00\" message=\"Dome at "
                             "12\xB0\"/>\n",
                             RATES, MOVING_WEST}
        << rates_read;
    QTest::newRow("another device's bare &")
        << QList<QByteArray>{other(message("[WARNING] Tom & Jerry")), RATES, MOVING_WEST}
        << rates_read;
    // XML itself does not know the entity deg, and it does not allow character 1 even as a
    // reference.
    QTest::newRow("another device's undeclared entity and character reference")
        << QList<QByteArray>{"<defTextVector device=\"Other\" name=\"T\"><defText name=\"t\">"
                             "12&deg; &#1;</defText></defTextVector>",
                             RATES, MOVING_WEST}
        << rates_read;
    QTest::newRow("another device's NUL byte") << QList<QByteArray>{other(message(QByteArray("a\x00"
                                                                                             "b",
                                                                                             3))),
                                                                    RATES, MOVING_WEST}
                                               << rates_read;
    QTest::newRow("another device's crossed tags")
        << QList<QByteArray>{"<defTextVector device=\"Other\" name=\"T\"><defText name=\"t\">"
                             "x</defTextVector>\n",
                             RATES, MOVING_WEST}
        << rates_read;
    // No end tag ever comes. The framer has to give up on the open message when the next one
    // begins, or it would wait for ever and lose RATES.
    QTest::newRow("another device's message never closed")
        << QList<QByteArray>{"<setTextVector device=\"Other\" name=\"T\"><oneText name=\"t\">x",
                             RATES, MOVING_WEST}
        << rates_read;
    // north_south must stay absent: the half message says that the mount moves north, but an
    // unfinished message is not applied.
    QTest::newRow("our own message never closed, the next one read")
        << QList<QByteArray>{"<setSwitchVector device=\"Scope\" name=\"TELESCOPE_MOTION_NS\" "
                             "state=\"Busy\"><oneSwitch name=\"MOTION_NORTH\">On",
                             RATES, MOVING_WEST}
        << Check([rates_read](const DeviceReport &r) { return rates_read(r) && !r.north_south; });
    QTest::newRow("a stray quote in another device's tag")
        << QList<QByteArray>{"<message device=\"Other\" message=\"say \"hi\"\"/>\n", RATES,
                             MOVING_WEST}
        << rates_read;
    // The value has no closing quote, so read strictly it would run on to the first quote inside
    // RATES and take that message's beginning with it.
    QTest::newRow("an open quote in another device's tag")
        << QList<QByteArray>{"<message device=\"Other\" message=\"unfinished/>\n", RATES,
                             MOVING_WEST}
        << rates_read;
    QTest::newRow("a bare < in another device's text")
        << QList<QByteArray>{"<setTextVector device=\"Other\" name=\"T\"><oneText name=\"t\">"
                             "a<b</oneText></setTextVector>\n",
                             RATES, MOVING_WEST}
        << rates_read;
    // Loose text, a stray end tag and the closing marks of sections that were never opened are
    // passed over, both before and between messages.
    QTest::newRow("a stray end tag and text between messages")
        << QList<QByteArray>{"</indi>\njunk > text\n", RATES, "]]> -->", MOVING_WEST} << rates_read;
    // The declaration names another encoding, but nothing that follows depends on it: RATES and
    // MOVING_WEST are plain ASCII.
    QTest::newRow("a document type and a processing instruction between messages")
        << QList<QByteArray>{"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                             "<!DOCTYPE indi>\n",
                             RATES, MOVING_WEST}
        << rates_read;
}

// Reads the row first as one chunk and then message by message. The same error string serves both
// passes, as it is still empty after the first.
void TestDeviceState::reads_on_past_bad_messages()
{
    QFETCH(QList<QByteArray>, stream);
    QFETCH(Check, check);
    QString error;
    QVERIFY(check(read_stream({stream.join()}, &error)));
    QCOMPARE(error, QString());
    // Each message in a chunk of its own reads the same.
    QVERIFY(check(read_stream(stream, &error)));
    QCOMPARE(error, QString());
}

// Where one message ends and the next begins, with what XML allows inside a message.
void TestDeviceState::cuts_messages_whole_data()
{
    // The expected messages are the exact bytes handed on. The last column counts the messages
    // that were given up as unreadable.
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<quint64>("unreadable");

    // The end tag and the x tag are inside a comment and must not count. The lone dash before the
    // closing --> checks that only the full mark ends the comment.
    const QByteArray comment = "<message device=\"Scope\" message=\"a\"><!-- </message> <x> "
                               "- --></message>";
    // The same for a CDATA section: the pairs and triples of brackets before the end are near
    // misses, and only brackets followed directly by > close it.
    const QByteArray cdata = "<setTextVector device=\"Scope\" name=\"TELESCOPE_PARK\">"
                             "<oneText name=\"t\"><![CDATA[</setTextVector> <a> ]] ]]]></oneText>"
                             "</setTextVector>";
    const QByteArray instruction = "<delProperty device=\"Scope\" name=\"X\"><?pi </delProperty>"
                                   " ?></delProperty>";
    // Single quotes allow double quotes inside, and neither > nor /> ends the tag while a value is
    // open.
    const QByteArray values = "<message device='Scope' message='a > b /> \"c\"'/>";
    // White space around = and between attributes is allowed, but not between / and >, so this
    // message is expected to be unreadable.
    const QByteArray spaced = "<message\tdevice = \"Scope\"\n message=\"x\" / >";
    const QByteArray empty_child = "<setSwitchVector device=\"Scope\" name=\"TELESCOPE_PARK\">"
                                   "<oneSwitch name=\"PARK\"/><oneSwitch name=\"UNPARK\">On"
                                   "</oneSwitch></setSwitchVector>";
    // The ull suffix matters: the value must have exactly the column's type, quint64.
    QTest::newRow("a comment holding tags") << comment << QList<QByteArray>{comment} << 0ull;
    QTest::newRow("a CDATA section holding tags") << cdata << QList<QByteArray>{cdata} << 0ull;
    QTest::newRow("a processing instruction holding tags")
        << instruction << QList<QByteArray>{instruction} << 0ull;
    QTest::newRow("quoted values holding > and />") << values << QList<QByteArray>{values} << 0ull;
    QTest::newRow("white space inside tags")
        << spaced + "\n" + values << QList<QByteArray>{values} << 1ull;
    QTest::newRow("an empty element inside")
        << empty_child << QList<QByteArray>{empty_child} << 0ull;
    // The message inside the comment is neither handed on nor counted as unreadable.
    QTest::newRow("messages back to back, and a comment between")
        << values + "<!-- <message device=\"Scope\"/> -->" + values
        << QList<QByteArray>{values, values} << 0ull;
    // The broken message is counted once, and the one that begins inside it is handed on whole.
    QTest::newRow("a message begins inside a broken one")
        << "<setTextVector device=\"Scope\" name=\"TELESCOPE_PARK\"><oneText name=\"t\">x" + values
        << QList<QByteArray>{values} << 1ull;
    // A < may not stand in an attribute value, so it is taken as the start of a new message
    // although the quote is still open.
    QTest::newRow("a tag begins inside a value")
        << "<message device=\"Other\" message=\"x" + values << QList<QByteArray>{values} << 1ull;
    // The start tag is readable and names another device, so the rest is skipped without being
    // parsed. The & and the bad byte in it do not make it unreadable, and the count stays 0.
    QTest::newRow("another device's message passed over unread")
        << "<setTextVector device=\"Other\" name=\"T\"><oneText name=\"t\">&\xB0</oneText>"
           "</setTextVector>" +
               values
        << QList<QByteArray>{values} << 0ull;
    // Here the fault is in the start tag itself, so the framer cannot settle whom the message is
    // for, and it is counted.
    QTest::newRow("a start tag that cannot be read, whoever it is for")
        << "<message device=\"Other\" message=\"&\xB0\"/>" + values << QList<QByteArray>{values}
        << 1ull;
}

void TestDeviceState::cuts_messages_whole()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(quint64, unreadable);
    QString error;
    quint64 passed_over = 0;
    QCOMPARE(frame({stream}, &error, &passed_over), messages);
    QCOMPARE(error, QString());
    QCOMPARE(passed_over, unreadable);
    // Byte by byte, the same.
    QList<QByteArray> bytes;
    // One-byte chunks put a border at each possible place at once: inside names, quotes, section
    // marks and line ends.
    for (const char byte : stream)
        bytes.append(QByteArray(1, byte));
    QCOMPARE(frame(bytes, &error, &passed_over), messages);
    QCOMPARE(passed_over, unreadable);
}

// What has arrived is read at once, however odd its bytes: nothing waits for more to come.
void TestDeviceState::reads_at_once_what_arrived()
{
    IndiStreamFramer framer(QString::fromUtf8(DEVICE), DeviceState::properties());
    QList<QByteArray> messages;
    // The first 40 bytes of RATES end inside its name attribute, so a second message has begun but
    // cannot be finished. The complete one before it must come out of this same call.
    QCOMPARE(framer.feed(message("[WARNING] 12\xB0"
                                 "C") +
                             RATES.left(40),
                         messages),
             QString());
    QCOMPARE(messages.size(), 1);
    // The framer hands on bytes that are already repaired: B0 has become U+FFFD in UTF-8. The line
    // break after the tag is not part of the message.
    QCOMPARE(QString::fromUtf8(messages.first()),
             QString::fromUtf8("<message device=\"Scope\" timestamp=\"2026-01-01T00:00:00\" "
                               "message=\"[WARNING] 12\uFFFDC\"/>"));
}

void TestDeviceState::stream_split_anywhere_reads_the_same_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::newRow("rates and coordinates") << RATES + coordinates("1:00:00", "45");
    // Mixes the faults of the earlier tables with a four-byte character and a NUL, so that cuts
    // fall inside each of them. The length 18 takes in the NUL at the end. The last coordinates
    // are good and show that the stream was read to its end.
    QTest::newRow("bad bytes and broken messages between ours")
        << "<!-- > -->" + other(LATIN1_RATES) + LATIN1_RATES + other(message("a & b")) +
               message(QByteArray("[ERROR] \xC3\xA9t\xE9 \xF0\x9F\x94\xAD\x00", 18)) +
               "<setTextVector device=\"Other\" name=\"T\"><oneText name=\"t\">x" + MOVING_WEST +
               "</indi>" + coordinates("1:00:00", "45");
}

void TestDeviceState::stream_split_anywhere_reads_the_same()
{
    QFETCH(QByteArray, stream);
    const DeviceReport whole = read_stream({stream});
    // Guards the comparisons below: if nothing were read from the stream, each split would give
    // the same empty report and the test would pass for no reason.
    QVERIFY(whole.rate_index >= 0 && whole.ra_hours);
    // Tries each cut that leaves at least one byte on both sides. Each try reads the stream twice
    // over from a new framer, so the time grows with the square of its length; keep the rows
    // short.
    for (int cut = 1; cut < stream.size(); ++cut)
        QCOMPARE(read_stream({stream.left(cut), stream.mid(cut)}), whole);
    QList<QByteArray> bytes;
    for (const char byte : stream)
        bytes.append(QByteArray(1, byte));
    QCOMPARE(read_stream(bytes), whole);
}

void TestDeviceState::refuses_overlong_message()
{
    QString error;
    QList<QByteArray> stream{"<defTextVector device=\"Scope\" name=\"X\"><defText name=\"a\">"};
    // 20 chunks of 64 KiB are 1,310,720 bytes in a message that never ends. This has to stay above
    // the framer's limit; if MAX_MESSAGE_BYTES is raised past it, send more.
    for (int i = 0; i < 20; ++i)
        stream.append(QByteArray(64 * 1024, 'a'));
    read_stream(stream, &error);
    QVERIFY2(error.contains("longer than"), qPrintable(error));
}

// A message may be as long as the limit.
void TestDeviceState::reads_message_up_to_the_limit()
{
    const QByteArray head = "<message device=\"Scope\" message=\"[WARNING] ";
    const QByteArray tail = "\"/>";
    // The padding is the limit less head and tail, which makes the whole message exactly
    // MAX_MESSAGE_BYTES long.
    const QByteArray text(int(IndiStreamFramer::MAX_MESSAGE_BYTES) - head.size() - tail.size(),
                          'a');
    QList<QByteArray> stream;
    const QByteArray whole = head + text + tail;
    for (int at = 0; at < whole.size(); at += 64 * 1024)
        stream.append(whole.mid(at, 64 * 1024));
    // Shows that the framer goes on normally after a message of the greatest length.
    stream.append(RATES);
    QString error;
    const DeviceReport report = read_stream(stream, &error);
    QCOMPARE(error, QString());
    // The framer passes the long text on, and DeviceState then shortens the refusal to its own,
    // smaller limit.
    QCOMPARE(report.refusal.size(), DeviceState::MAX_REFUSAL_LENGTH);
    QCOMPARE(report.rate_names.size(), 4);
}

// A report is sent on only when it changed: one that holds no number must still equal itself.
void TestDeviceState::report_with_no_number_equals_itself()
{
    DeviceReport report;
    // NaN never equals itself in plain floating-point comparison. With that, an unchanged report
    // would look new each time and be sent again and again.
    report.ra_hours = std::numeric_limits<double>::quiet_NaN();
    report.dec_degrees = std::numeric_limits<double>::quiet_NaN();
    const DeviceReport copy = report;
    QVERIFY(copy == report);
    DeviceReport number = report;
    number.ra_hours = 1.0;
    // The declinations are both NaN and count as equal, so the difference must come from 1.0
    // against NaN: treating NaN as equal to any number would hide a real change.
    QVERIFY(number != report);
}

QTEST_GUILESS_MAIN(TestDeviceState)
#include "tst_devicestate.moc"
