/*
 * Turns the worker's states and the mount's reports into followed stops, and acts on those the
 * mount did not obey. note_state() and note_end() feed the follower, and a single-shot timer, set
 * anew after each note and each judgement, has them judged against the last report taken. An axis
 * still going the stopped way gets its stop again, through the worker if it takes the request and
 * otherwise over the link here.
 */
#include "control/stopwatchdog.h"

#include "control/mousecapturethread.h"
#include "mount/indi/indinames.h"
#include "mount/reportedmountstate.h"
#include "mount/ulvasmountproxy.h"

#include <QMutexLocker>
#include <algorithm>

namespace {

// The axis and switch a direction of ours sets.
std::pair<QString, QString> motion_switch(CaptureState direction)
{
    switch (direction) {
    case CaptureState::North:
        return {IndiNames::MOTION_NS, IndiNames::MOTION_NORTH};
    case CaptureState::South:
        return {IndiNames::MOTION_NS, IndiNames::MOTION_SOUTH};
    case CaptureState::East:
        return {IndiNames::MOTION_WE, IndiNames::MOTION_EAST};
    case CaptureState::West:
        return {IndiNames::MOTION_WE, IndiNames::MOTION_WEST};
    // Any other state gives two empty strings, which the follower takes as no axis known.
    default:
        return {};
    }
}

MotionGuard::Axis guard_axis(const QString &axis)
{
    // Only axes from motion_switch() that have an escalation due come here, so the axis is never
    // empty and the other case is west-east.
    return axis == IndiNames::MOTION_NS ? MotionGuard::Axis::NorthSouth
                                        : MotionGuard::Axis::WestEast;
}

} // namespace

StopWatchdog::StopWatchdog(ReportedMountState &reported) : m_reported(reported)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StopWatchdog::_judge);
    m_clock.start();
}

void StopWatchdog::set_control_target(const DeviceTarget &target)
{
    if (target != m_control_target)
        m_follower.clear();
    // Even a call with the same target resets the two states below, while stops already followed
    // stay.
    m_control_target = target;
    m_last_state = CaptureState::Ended;
    m_last_motion = CaptureState::Ended;
}

void StopWatchdog::set_watched_target(const DeviceTarget &target)
{
    if (target != m_watched_target) {
        // A report of the old device must not judge stops on the new one, so the follower gets an
        // empty report. A timer still running then finds nothing to judge and is not armed again.
        m_follower.clear();
        m_report = DeviceReport{};
        m_follower.take_report(m_report);
    }
    m_watched_target = target;
}

void StopWatchdog::set_worker(MouseCaptureThread *worker)
{
    const QMutexLocker lock(&m_worker_lock);
    m_worker = worker;
}

void StopWatchdog::take_report(const DeviceReport &report)
{
    const DeviceReport before = m_report;
    m_report = report;
    m_follower.take_report(report);
    // The next toggle or wheel step goes on from the mount's state.
    if (const std::optional<bool> on = report.new_tracking(before))
        m_reported.report_tracking(*on);
    // An index means something only within its list, so a rate from another list than control's is
    // dropped.
    if (report.new_rate(before) && report.rate_names == m_rate_names)
        m_reported.report_rate(report.rate_index);
}

void StopWatchdog::note_state(CaptureState state)
{
    // Has to be read before m_last_state is overwritten. In North, StopPending, Stopped, the stop
    // counts as ending our northward motion.
    const bool ends_motion = is_motion(m_last_state) || m_last_state == CaptureState::StopPending;
    m_last_state = state;
    if (is_motion(state))
        m_last_motion = state;
    if (state == CaptureState::Stopped && ends_motion)
        return _note_stop_of_our_motion();
    StopFollower::Note note;
    note.stop_delivered = state == CaptureState::Stopped;
    if (is_motion(state))
        std::tie(note.axis, note.direction) = motion_switch(state);
    _note(note);
}

void StopWatchdog::note_end(bool stopped_our_motion)
{
    if (stopped_our_motion)
        _note_stop_of_our_motion();
    m_last_state = CaptureState::Ended;
}

void StopWatchdog::halt()
{
    m_follower.clear();
    m_timer.stop();
}

void StopWatchdog::_note_stop_of_our_motion()
{
    StopFollower::Note note;
    note.stop_delivered = true;
    note.ends_our_motion = true;
    // The last state may already be StopPending, which names no direction, so the direction comes
    // from m_last_motion.
    std::tie(note.axis, note.direction) = motion_switch(m_last_motion);
    _note(note);
}

void StopWatchdog::_note(const StopFollower::Note &note)
{
    // With control and watch on different devices, the reports say nothing about our stops.
    if (m_control_target != m_watched_target)
        return;
    m_follower.note(note, m_clock.elapsed());
    _arm_timer();
}

void StopWatchdog::_arm_timer()
{
    const std::optional<qint64> due = m_follower.due_ms();
    if (!due)
        return m_timer.stop();
    // A stop noted at 5000 arms the timer for about 1000 ms, and the judgement at 6000 arms it for
    // the 2000 left to the second check. A due time already past gives 0 rather than a negative
    // interval.
    m_timer.start(
        int(std::clamp<qint64>(*due - m_clock.elapsed(), 0, StopFollower::STOP_CHECK_MS)));
}

void StopWatchdog::_judge()
{
    const StopFollower::Verdict verdict = m_follower.judge(m_clock.elapsed());
    for (const QString &axis : verdict.escalate)
        _escalate(verdict.abort, axis);
    if (verdict.still_moving)
        emit still_moving();
    _arm_timer();
}

// Only ever for a stop of ours that ended our own motion on axis: only that axis is stopped
// again, so that another program's motion on the other one goes on.
void StopWatchdog::_escalate(bool abort, const QString &axis)
{
    emit stop_not_taken(abort, axis);
    {
        // Held across the call, so that set_worker() cannot return while the old worker is in use.
        // It is let go before the sends below, which therefore do not hold up set_worker().
        const QMutexLocker lock(&m_worker_lock);
        if (m_worker && m_worker->escalate_stop(abort, guard_axis(axis)))
            return;
    }
    // Control has ended: nobody else sends to the mount now.
    const DeviceTarget &to = m_control_target;
    m_link.send(to.host, to.port, UlvasMountProxy::stop_message(to.device, guard_axis(axis)));
    if (abort)
        m_link.send(to.host, to.port, UlvasMountProxy::abort_message(to.device));
}
