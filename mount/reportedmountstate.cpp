/*
 * Each slot holds only the latest report, and taking it puts NONE back.
 */
#include "mount/reportedmountstate.h"

void ReportedMountState::report_rate(int index)
{
    // A negative index also wipes an earlier report not yet taken.
    m_rate_index = index < 0 ? NONE : index;
}

void ReportedMountState::report_tracking(bool on)
{
    m_tracking = on ? 1 : 0;
}

std::optional<int> ReportedMountState::take_rate()
{
    // Reading and emptying in one step loses no report that arrives in between.
    const int index = m_rate_index.exchange(NONE);
    if (index == NONE)
        return std::nullopt;
    return index;
}

std::optional<bool> ReportedMountState::take_tracking()
{
    const int state = m_tracking.exchange(NONE);
    if (state == NONE)
        return std::nullopt;
    return state == 1;
}

void ReportedMountState::clear()
{
    m_rate_index = NONE;
    m_tracking = NONE;
}
