/*
 * Derives answers from the raw fields of a MountReport: whether the mount moves, whether its
 * definitions are in, and whether two reports are equal.
 */
#include "mountreport.h"

#include <tuple>

bool MountReport::Axis::moving() const
{
    // With something on, any state but these two counts as moving, an unfamiliar one included.
    return !on.isEmpty() && state != QLatin1String("Idle") && state != QLatin1String("Alert");
}

bool MountReport::moving() const
{
    // An axis that is not set counts as still.
    return (north_south && north_south->moving()) || (west_east && west_east->moving()) ||
           slewing || parking;
}

bool MountReport::holds_definitions() const
{
    return link == Link::Connected && settled && driver_connected.value_or(false) &&
           !rate_names.isEmpty();
}

namespace {

auto fields(const MountReport &r)
{
    // Ties references, so comparing copies no strings. A field left out of this list has no
    // influence on operator==.
    return std::tie(r.link, r.link_error, r.retry_seconds, r.server_heard, r.settled,
                    r.device_known, r.driver_connected, r.north_south, r.west_east, r.parked,
                    r.parking, r.slewing, r.ra_hours, r.dec_degrees, r.tracking, r.rate_names,
                    r.rate_labels, r.rate_index, r.refusal, r.refusal_count);
}

} // namespace

bool MountReport::operator==(const MountReport &other) const
{
    return fields(*this) == fields(other);
}
