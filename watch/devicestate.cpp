/*
 * Builds the DeviceReport from the stream of INDI vectors, one apply() call per vector, in the
 * order they arrive. Messages and deletions are dealt with first; other vectors go by property
 * name to a function that updates just the fields they speak of, and names not handled here go to
 * the focuser's part. Updates may be partial, so what a vector leaves out keeps its last value. A
 * running position numbers the vectors, so that refusals and answers to commands can be put in
 * order.
 */
#include "watch/devicestate.h"

#include "mount/indi/indinames.h"
#include "mount/indi/rateandtrackingdefinition.h"

#include <cmath>

namespace {

using namespace IndiNames;

bool is_on(const QString &text)
{
    return text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0;
}

// The properties our commands set.
bool is_commanded(const QString &name)
{
    return name == MOTION_NS || name == MOTION_WE || name == SLEW_RATE || name == TRACK_STATE ||
           name == FOCUS_MOTION || name == REL_FOCUS_POSITION || name == FOCUS_TIMER ||
           name == FOCUS_ABORT_MOTION;
}

// INDI numbers come as decimals or as sexagesimal "d:m:s" / "d m s". Only a finite number counts.
std::optional<double> read_number(const QString &text)
{
    // Each further part counts a sixtieth of the one before: "-12:30:36" is 12 + 30/60 + 36/3600 =
    // 12.51, and the sign makes it -12.51.
    const QStringList parts =
        QString(text).replace(QLatin1Char(':'), QLatin1Char(' ')).split(' ', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    double value = 0, scale = 1;
    for (const QString &part : parts) {
        bool ok = false;
        const double number = part.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return std::nullopt;
        value += std::abs(number) / scale;
        scale *= 60;
    }
    // Finite parts can still add up to infinity.
    if (!std::isfinite(value))
        return std::nullopt;
    // The sign is read from the text, because the parts are added without it and a first part of
    // -0 would not compare as below zero: "-0:30" is -0.5.
    return parts.first().startsWith(QLatin1Char('-')) ? -value : value;
}

// A number within the property's range; anything else tells no position.
std::optional<double> read_within(const QString &text, double low, double high)
{
    const std::optional<double> number = read_number(text);
    if (number && *number >= low && *number <= high)
        return number;
    return std::nullopt;
}

bool is_warning(const QString &text)
{
    return text.contains(QLatin1String("[WARNING]")) || text.contains(QLatin1String("[ERROR]"));
}

void apply_switch(std::optional<bool> &field, const IndiVector &vector, const QString &on_element,
                  const QString &off_element)
{
    // The On element decides when both are sent; the Off element counts inverted. With neither in
    // the vector the field stays as it was.
    if (const auto on = vector.text_of(on_element))
        field = is_on(*on);
    else if (const auto off = vector.text_of(off_element))
        field = !is_on(*off);
}

void apply_axis(std::optional<DeviceReport::Axis> &axis, const IndiVector &vector)
{
    // Starts from the last known axis, as an update may carry one element only. With MOTION_WEST
    // held, "MOTION_WEST Off" clears it while "MOTION_EAST Off" changes nothing. A swap of sides
    // comes out the same in either element order, because an Off clears only the name that is
    // held.
    DeviceReport::Axis next = axis.value_or(DeviceReport::Axis{});
    for (const IndiVector::Element &element : vector.elements) {
        if (is_on(element.text))
            next.on = element.name;
        else if (next.on == element.name)
            next.on.clear();
    }
    if (!vector.state.isEmpty())
        next.state = vector.state;
    axis = next;
}

// Only the elements sent change: an update may carry just the side that turned On.
void apply_pier_side(std::optional<DeviceReport::PierSide> &side, const IndiVector &vector)
{
    using Side = DeviceReport::PierSide;
    const std::pair<QString, Side> sides[] = {{PIER_EAST, Side::East}, {PIER_WEST, Side::West}};
    for (const auto &[name, value] : sides) {
        const auto text = vector.text_of(name);
        if (text && is_on(*text))
            side = value;
        else if (text && side == value)
            side.reset();
    }
}

} // namespace

// The names that apply_vector() handles itself or that belong to a focuser. apply() does not
// filter by this set.
QSet<QString> DeviceState::properties()
{
    return {CONNECTION, MOTION_NS, MOTION_WE, PARK, COORDINATES, TRACK_STATE, SLEW_RATE,
            ABORT_MOTION, PIER_SIDE,
            // A focuser's, watched the same way.
            FOCUS_MOTION, REL_FOCUS_POSITION, ABS_FOCUS_POSITION, FOCUS_MAX, FOCUS_TIMER,
            FOCUS_ABORT_MOTION};
}

bool DeviceState::apply(const IndiVector &vector)
{
    // Counted for every vector, messages and deletions included, and before anything is noted, so
    // that refusal_position and set_positions share one scale. A set that arrives in Alert gets
    // the same number in both.
    ++m_position;
    if (vector.tag == MESSAGE) {
        // A message to the whole device: it names no property.
        if (is_warning(vector.message))
            note_refusal(vector.message, QString());
        return false;
    }
    if (vector.tag == DEL_PROPERTY) {
        delete_property(vector.name);
        return false;
    }
    // Set only after messages and deletions have returned, as neither shows that the device has a
    // property.
    report.device_known = true;
    apply_vector(vector);
    // A set is how a driver answers a command, also when it refuses it; only the answers to
    // commands of ours are of use.
    if (vector.is_update() && is_commanded(vector.name))
        report.set_positions.insert(vector.name, m_position);
    // True for a definition only; updates, messages and deletions give false.
    return vector.is_definition();
}

void DeviceState::apply_vector(const IndiVector &vector)
{
    // An Alert is a refusal even without a message, and the property's name then serves as the
    // text. The else keeps an Alert with a warning in its message from being counted twice.
    if (vector.state == QLatin1String("Alert"))
        note_refusal(vector.message.isEmpty() ? vector.name : vector.message, vector.name);
    else if (is_warning(vector.message))
        note_refusal(vector.message, vector.name);
    // Whatever it says now is known again.
    report.motion_unknown.removeAll(vector.name);
    if (vector.name == CONNECTION)
        apply_switch(report.driver_connected, vector, QStringLiteral("CONNECT"),
                     QStringLiteral("DISCONNECT"));
    else if (vector.name == MOTION_NS)
        apply_axis(report.north_south, vector);
    else if (vector.name == MOTION_WE)
        apply_axis(report.west_east, vector);
    else if (vector.name == PARK)
        apply_park(vector);
    else if (vector.name == TRACK_STATE)
        apply_switch(report.tracking, vector, TRACK_ON, QStringLiteral("TRACK_OFF"));
    else if (vector.name == SLEW_RATE)
        apply_slew_rates(vector);
    else if (vector.name == COORDINATES)
        apply_coordinates(vector);
    else if (vector.name == ABORT_MOTION)
        report.abort_defined = true;
    else if (vector.name == PIER_SIDE)
        apply_pier_side(report.pier_side, vector);
    else
        report.focuser.apply(vector);
}

void DeviceState::apply_park(const IndiVector &vector)
{
    // The switch comes first, because parking depends on the new parked value: PARK On and Busy is
    // parking, UNPARK On and Busy is not.
    apply_switch(report.parked, vector, QStringLiteral("PARK"), QStringLiteral("UNPARK"));
    if (!vector.state.isEmpty())
        report.parking = report.parked == true && vector.state == QLatin1String("Busy");
}

void DeviceState::apply_coordinates(const IndiVector &vector)
{
    if (!vector.state.isEmpty())
        report.slewing = vector.state == QLatin1String("Busy");
    // A coordinate that was sent but is unreadable or out of range clears the old one, as the last
    // position no longer holds; one that was not sent stays.
    if (const auto ra = vector.text_of(QStringLiteral("RA")))
        report.ra_hours = read_within(*ra, 0, 24);
    if (const auto dec = vector.text_of(QStringLiteral("DEC")))
        report.dec_degrees = read_within(*dec, -90, 90);
}

// A definition brings the list, capped as the discovery caps it; an update only moves the On.
void DeviceState::apply_slew_rates(const IndiVector &vector)
{
    if (vector.is_definition()) {
        RateAndTrackingDefinition definition;
        definition.read(vector);
        report.rate_names = definition.names;
        report.rate_labels = definition.labels;
        // No rate On is stored as -1, which new_rate() takes as nothing to report.
        report.rate_index = definition.on_index.value_or(-1);
        return;
    }
    for (const IndiVector::Element &element : vector.elements) {
        // A name that is not in the list, such as one beyond the cap, gives -1 and is ignored. An
        // element that is Off is passed over, so the last rate stays until another turns On.
        const int index = report.rate_names.indexOf(element.name);
        if (index >= 0 && is_on(element.text))
            report.rate_index = index;
    }
}

void DeviceState::delete_property(const QString &name)
{
    // A deletion without a property name removes the whole device.
    if (name.isEmpty()) {
        forget_device();
        return;
    }
    // A property that reported motion and is gone leaves the motion unknown, not stopped.
    const bool moving = (name == MOTION_NS && report.north_south && report.north_south->moving()) ||
                        (name == MOTION_WE && report.west_east && report.west_east->moving()) ||
                        (name == PARK && report.parking) || (name == COORDINATES && report.slewing);
    // Worked out before the resets below, which wipe the very fields it reads. The contains()
    // check keeps a name from being listed twice.
    if (moving && !report.motion_unknown.contains(name))
        report.motion_unknown.append(name);
    // The answer belonged to the property that is gone; should it be defined again, only a new set
    // gives it a position.
    report.set_positions.remove(name);
    if (name == CONNECTION)
        report.driver_connected.reset();
    else if (name == MOTION_NS)
        report.north_south.reset();
    else if (name == MOTION_WE)
        report.west_east.reset();
    else if (name == PARK) {
        report.parked.reset();
        report.parking = false;
    } else if (name == TRACK_STATE)
        report.tracking.reset();
    else if (name == COORDINATES) {
        report.slewing = false;
        report.ra_hours.reset();
        report.dec_degrees.reset();
    } else if (name == SLEW_RATE) {
        // Names, labels and index go together, so the index never points into an emptied list.
        report.rate_names.clear();
        report.rate_labels.clear();
        report.rate_index = -1;
    } else if (name == ABORT_MOTION)
        report.abort_defined = false;
    else if (name == PIER_SIDE)
        report.pier_side.reset();
    else
        report.focuser.remove(name);
}

void DeviceState::forget_device()
{
    // Starts from an empty report and carries over what outlives the device: the state of the link
    // and the last refusal. The refusal count has to go on rising, or a later refusal could pass
    // for one already seen.
    DeviceReport fresh;
    fresh.link = report.link;
    fresh.link_error = report.link_error;
    fresh.retry_seconds = report.retry_seconds;
    fresh.refusal = report.refusal;
    fresh.refusal_count = report.refusal_count;
    fresh.refusal_property = report.refusal_property;
    fresh.refusal_position = report.refusal_position;
    report = fresh;
}

void DeviceState::note_refusal(const QString &text, const QString &property)
{
    // The text comes from the server and can be of any length, so it is cut.
    report.refusal = text.left(MAX_REFUSAL_LENGTH);
    report.refusal_property = property;
    report.refusal_position = m_position;
    // Rises even when the text is the same, which is how a second identical refusal makes the
    // report differ from the last.
    ++report.refusal_count;
}
