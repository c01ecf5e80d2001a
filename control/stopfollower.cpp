/*
 * Keeps a short list of delivered stops and decides, from the latest device report and a time the
 * caller passes in, which of them the mount has not followed. note() adds or replaces an entry,
 * due_ms() tells when the next check falls, and judge() runs the checks that have come due and
 * drops entries with none left. Nothing here waits or sends, so the caller has to come back at the
 * due time.
 */
#include "control/stopfollower.h"

#include "mount/indi/indinames.h"

#include <algorithm>
#include <limits>

void StopFollower::note(const Note &note, qint64 now_ms)
{
    const bool motion = !note.stop_delivered && !note.axis.isEmpty();
    if (!motion && !note.stop_delivered)
        return;
    const QString axis = note.ends_our_motion ? note.axis : QString();
    const QString replaced = motion ? note.axis : axis;
    // Entries without an axis go on any note that gets this far, so there is at most one of them.
    m_followed.erase(std::remove_if(m_followed.begin(), m_followed.end(),
                                    [&](const FollowedStop &stop) {
                                        return stop.axis == replaced || stop.axis.isEmpty();
                                    }),
                     m_followed.end());
    if (note.stop_delivered)
        m_followed.append({axis, note.direction, now_ms, !axis.isEmpty()});
}

std::optional<qint64> StopFollower::due_ms() const
{
    if (m_followed.isEmpty())
        return std::nullopt;
    // Each entry kept has a check left, so this start value is never returned.
    qint64 due = std::numeric_limits<qint64>::max();
    for (const FollowedStop &stop : m_followed) {
        if (stop.escalation_due)
            due = std::min(due, stop.delivered_ms + ESCALATE_MS);
        if (stop.check_due)
            due = std::min(due, stop.delivered_ms + STOP_CHECK_MS);
    }
    return due;
}

StopFollower::Verdict StopFollower::judge(qint64 now_ms)
{
    Verdict verdict;
    for (FollowedStop &stop : m_followed) {
        // Each check runs once: a stop delivered at 5000 is checked for escalation from 6000 and
        // for the warning from 8000, and a first call at 8200 does both.
        if (stop.escalation_due && now_ms >= stop.delivered_ms + ESCALATE_MS) {
            stop.escalation_due = false;
            if (_still_reported(stop))
                verdict.escalate.append(stop.axis);
        }
        if (stop.check_due && now_ms >= stop.delivered_ms + STOP_CHECK_MS) {
            stop.check_due = false;
            verdict.still_moving = verdict.still_moving || _still_reported(stop);
        }
    }
    m_followed.erase(std::remove_if(m_followed.begin(), m_followed.end(),
                                    [](const FollowedStop &stop) {
                                        return !stop.escalation_due && !stop.check_due;
                                    }),
                     m_followed.end());
    verdict.abort = m_report.abort_defined;
    return verdict;
}

bool StopFollower::_still_reported(const FollowedStop &stop) const
{
    if (stop.axis.isEmpty())
        return m_report.axis_moving();
    const std::optional<DeviceReport::Axis> &axis =
        stop.axis == IndiNames::MOTION_NS ? m_report.north_south : m_report.west_east;
    // Motion the other way on the same axis is not the one that was stopped.
    return axis && axis->moving() && axis->on == stop.direction;
}
