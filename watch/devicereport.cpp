/*
 * Answers questions about a DeviceReport from its fields alone, and compares two reports to tell
 * whether anything changed. An optional that is empty means the property is not defined, and the
 * questions about motion and readiness then count it as a no.
 */
#include "watch/devicereport.h"

#include "mount/indi/indinames.h"

#include <cmath>
#include <tuple>

bool DeviceReport::Axis::moving() const
{
    // A switch that is On in state Ok still counts as moving: "MOTION_WEST" with Ok gives true,
    // with Idle false.
    return !on.isEmpty() && state != QLatin1String("Idle") && state != QLatin1String("Alert");
}

bool DeviceReport::has_motion() const
{
    return north_south.has_value() || west_east.has_value() ||
           motion_unknown.contains(IndiNames::MOTION_NS) ||
           motion_unknown.contains(IndiNames::MOTION_WE);
}

bool DeviceReport::moving() const
{
    return axis_moving() || slewing || parking;
}

bool DeviceReport::axis_moving() const
{
    return (north_south && north_south->moving()) || (west_east && west_east->moving());
}

bool DeviceReport::axis_busy() const
{
    // Unlike moving(), this holds for a Busy axis with no switch On, such as one still coming to
    // rest.
    const auto busy = [](const std::optional<Axis> &axis) {
        return axis && axis->state == QLatin1String("Busy");
    };
    return busy(north_south) || busy(west_east);
}

bool DeviceReport::holds_definitions() const
{
    return link == Link::Connected && settled && driver_connected.value_or(false) &&
           !rate_names.isEmpty();
}

bool DeviceReport::motion_defined() const
{
    return link == Link::Connected && device_known && driver_connected.value_or(false) &&
           north_south.has_value() && west_east.has_value();
}

namespace {

// Ties references, so nothing is copied. A field added to the report must be added here too, or a
// change in it goes unnoticed; the two coordinates are left out because operator== compares them
// with same_number().
auto fields(const DeviceReport &r)
{
    return std::tie(r.link, r.link_error, r.retry_seconds, r.server_heard, r.settled,
                    r.device_known, r.driver_connected, r.north_south, r.west_east, r.parked,
                    r.parking, r.slewing, r.tracking, r.abort_defined, r.pier_side, r.rate_names,
                    r.rate_labels, r.rate_index, r.refusal, r.refusal_count, r.refusal_property,
                    r.refusal_position, r.set_positions, r.motion_unknown, r.focuser);
}

// A number is the same as itself, also when it is no number (NaN): else an unchanged report would
// count as a change, and be sent on again and again.
bool same_number(const std::optional<double> &a, const std::optional<double> &b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b || (std::isnan(*a) && std::isnan(*b));
}

} // namespace

bool DeviceReport::operator==(const DeviceReport &other) const
{
    return fields(*this) == fields(other) && same_number(ra_hours, other.ra_hours) &&
           same_number(dec_degrees, other.dec_degrees);
}

std::optional<bool> DeviceReport::new_tracking(const DeviceReport &before) const
{
    // A switch that disappears is no new state: from true to undefined gives nothing, from
    // undefined to false gives false.
    if (tracking && tracking != before.tracking)
        return tracking;
    return std::nullopt;
}

bool DeviceReport::new_rate(const DeviceReport &before) const
{
    return rate_index >= 0 &&
           (rate_index != before.rate_index || rate_labels != before.rate_labels);
}
