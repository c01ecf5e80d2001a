#pragma once

#include "control/capturestate.h"
#include "control/stopfollower.h"
#include "mount/link/devicetarget.h"
#include "mount/link/oneshotlink.h"
#include "watch/devicereport.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QTimer>

class MouseCaptureThread;
class ReportedMountState;

// The mount's safety on a thread of its own (MountSafety): hears the mount's reports straight
// from its watch and the capture worker's directions straight from the worker, follows each stop
// of ours (StopFollower), and escalates one the mount did not follow: through the worker while
// control runs, itself once control has ended. Hands the mount's rate and tracking to the proxy's
// mailbox. Nothing it does waits for the window's thread. Every method on its own thread, but
// set_worker(), which is for any thread.
class StopWatchdog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopWatchdog)

public:
    explicit StopWatchdog(ReportedMountState &reported);

    // Where control's commands go, and what the watch watches: stops are followed only where
    // both are the same device.
    void set_control_target(const DeviceTarget &target);
    void set_watched_target(const DeviceTarget &target);
    // The capture worker that escalates while control runs, or none. Returns once the watchdog
    // no longer uses the one before: it may be deleted then.
    void set_worker(MouseCaptureThread *worker);
    // The rate list control uses now: reported rates count only for it.
    void set_rate_names(const QStringList &names) { m_rate_names = names; }
    void take_report(const DeviceReport &report);
    // The worker's direction or rest.
    void note_state(CaptureState state);
    // The worker has ended; stopped_our_motion: its last stop, on the way out, ended a motion of
    // ours.
    void note_end(bool stopped_our_motion);
    // Follows nothing more: the program ends.
    void halt();

signals:
    // Our motion on axis (its motion property) still moved ESCALATE_MS after our stop of it:
    // the stop of that axis went again, and the abort when abort.
    void stop_not_taken(bool abort, const QString &axis);
    // A stop of ours still moving STOP_CHECK_MS after it.
    void still_moving();

private:
    void _note_stop_of_our_motion();
    void _note(const StopFollower::Note &note);
    void _judge();
    void _arm_timer();
    void _escalate(bool abort, const QString &axis);

    ReportedMountState &m_reported;
    StopFollower m_follower;
    QTimer m_timer{this};
    QElapsedTimer m_clock;
    DeviceTarget m_control_target;
    DeviceTarget m_watched_target;
    DeviceReport m_report;
    QStringList m_rate_names;
    // What the worker last told: whether a stop then ends a motion of ours.
    CaptureState m_last_state = CaptureState::Ended;
    // The last direction the worker told: what a stop that ends our motion ended.
    CaptureState m_last_motion = CaptureState::Ended;
    QMutex m_worker_lock;
    MouseCaptureThread *m_worker = nullptr;
    // Once control has ended, the escalation's own commands.
    OneShotLink m_link;
};
