/*
 * Builds the XML text that a mount command is expected to send. The command functions hand a
 * property name and its switches to switch_message, which writes one newSwitchVector element on a
 * line of its own, and changes() condenses a list of received messages so that it can be compared
 * with them. Equality is byte for byte, so switch order, spacing and the closing newline all
 * count.
 */
#include "expectedmessages.h"

#include <QMap>
#include <QPair>

namespace expected {

namespace {

QByteArray switch_message(const char *property, const QList<QPair<QByteArray, bool>> &states)
{
    QByteArray xml = "<newSwitchVector device=\"Skywatcher Alt-Az\" name=\"";
    xml += property;
    xml += "\">";
    for (const auto &state : states)
        xml += "<oneSwitch name=\"" + state.first + "\">" + (state.second ? "On" : "Off") +
               "</oneSwitch>";
    return xml + "</newSwitchVector>\n";
}

} // namespace

const QStringList RATE_NAMES = {"1x", "2x", "3x", "4x"};
const QStringList RATE_LABELS = {"Guide", "Centering", "Find", "Max"};

Messages west()
{
    return {switch_message("TELESCOPE_MOTION_WE", {{"MOTION_WEST", true}, {"MOTION_EAST", false}})};
}

Messages east()
{
    // The switch that is turned on comes first in the message, so east() differs from west() in
    // element order as well as in the values.
    return {switch_message("TELESCOPE_MOTION_WE", {{"MOTION_EAST", true}, {"MOTION_WEST", false}})};
}

Messages north()
{
    return {
        switch_message("TELESCOPE_MOTION_NS", {{"MOTION_NORTH", true}, {"MOTION_SOUTH", false}})};
}

Messages south()
{
    return {
        switch_message("TELESCOPE_MOTION_NS", {{"MOTION_SOUTH", true}, {"MOTION_NORTH", false}})};
}

Messages stop()
{
    return {
        switch_message("TELESCOPE_MOTION_NS", {{"MOTION_NORTH", false}, {"MOTION_SOUTH", false}}),
        switch_message("TELESCOPE_MOTION_WE", {{"MOTION_WEST", false}, {"MOTION_EAST", false}})};
}

Messages tracking(bool on)
{
    return {switch_message("TELESCOPE_TRACK_STATE", {{"TRACK_ON", on}, {"TRACK_OFF", !on}})};
}

Messages rate(int on_index)
{
    QList<QPair<QByteArray, bool>> states;
    // An on_index outside 0..3 leaves all four switches Off; rate(2) turns on 3x alone.
    for (int i = 0; i < RATE_NAMES.size(); ++i)
        states.append({RATE_NAMES[i].toUtf8(), i == on_index});
    return {switch_message("TELESCOPE_SLEW_RATE", states)};
}

Messages marker()
{
    return {"<!-- end of sequence -->\n"};
}

Messages changes(const Messages &messages)
{
    QMap<QByteArray, QByteArray> last; // by the start tag, which names the property
    Messages changed;
    for (const QByteArray &message : messages) {
        const QByteArray property = message.left(message.indexOf('>'));
        // For a property not seen yet value() gives an empty array, which differs from any real
        // message, so the first one is kept. A stop sent twice (NS, WE, NS, WE) comes out as NS,
        // WE.
        if (last.value(property) == message)
            continue;
        last.insert(property, message);
        changed.append(message);
    }
    return changed;
}

} // namespace expected
