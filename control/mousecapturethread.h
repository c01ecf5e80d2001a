#pragma once

#include "control/capturestate.h"
#include "control/gesturemap.h"
#include "input/deviceidentity.h"
#include "input/inputevent.h"
#include "mount/stop/motionguard.h"
#include "settings/axisreversal.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>

class EvdevDevice;
class NodeArrivals;
class UlvasMountProxy;

// Holds the dedicated mouse while control runs: grabs its device node exclusively and carries
// out what its buttons and wheel ask for (GestureMap) as mount commands, sent from this thread.
class MouseCaptureThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MouseCaptureThread)

public:
    // With the mouse's identity, a node that no longer holds it is looked for elsewhere.
    MouseCaptureThread(UlvasMountProxy &proxy, QString device_path,
                       std::optional<DeviceIdentity> identity = std::nullopt,
                       QObject *parent = nullptr);
    // Stops a running body and waits for it to end, however long its last mount command takes.
    ~MouseCaptureThread() override;

    UlvasMountProxy &proxy;
    const QString target_device_path;
    const std::optional<DeviceIdentity> target_identity;
    std::atomic<bool> running{true};
    GestureMap gestures;
    // Set from any thread; read at each press, so a change waits for the next one.
    void set_reversal(AxisReversal axes);
    AxisReversal reversal() const;
    // Whether the mount is there to take commands; from any thread. While it is not, a press,
    // a wheel click or turn sends nothing and is not kept for later (mount_command_refused), and
    // a release sends a stop only for a motion of ours. On by default.
    void set_mount_ready(bool ready) { m_mount_ready.store(ready); }
    bool mount_ready() const { return m_mount_ready.load(); }
    // The mount's rates and tracking as it has just defined them (a restarted server's), taken
    // over by the body before the next event it handles; from any thread.
    struct Rates
    {
        QStringList names;
        QStringList labels;
        int index = 0;
        std::optional<bool> tracking;
    };
    void adopt_rates(const Rates &rates);

    // How long the body, once asked to end, keeps trying to deliver a stop that is still pending.
    static constexpr double FINAL_STOP_SECONDS = 3.0;
    // Shown instead of the stop text while a stop has not reached the server yet.
    static QString stop_pending_text();
    // Shown when control ended with a stop that never reached the server.
    static QString stop_undelivered_text();
    // Shown while the mouse is unplugged and control waits for it to come back.
    static QString mouse_gone_text();
    // Our stop was delivered.
    static QString stopped_text();
    // The text shown for a state while control runs (not Ended, which the window words);
    // reversed: a direction that the user's axis reversal turned around.
    static QString state_text(CaptureState state, bool reversed = false);

    // Clears running, requests interruption, wakes the body, waits up to 2000 ms; true if the
    // body ended.
    bool stop_thread();
    // Clears running and wakes the body, without waiting for it to end.
    void request_stop();
    // Once the body has ended: its last stop, on the way out, ended a motion of ours.
    bool stopped_our_motion_at_end() const { return m_stopped_motion_at_end.load(); }
    // Our stop of axis did not take: the body sends it again, and the abort too when asked,
    // unless a new motion of ours on that axis has begun since. From any thread. False once the
    // body no longer sends: the caller sends it.
    bool escalate_stop(bool abort, MotionGuard::Axis axis);
    // Carries out what one event asks for, for a caller without a device of its own (tests,
    // benchmarks), on a worker whose body does not run.
    void handle_event(const InputEvent &event) { _handle_event(event); }
    // Monotonic time in seconds; tests may replace it before start().
    std::function<double()> clock;

signals:
    // Each change of direction or rest, as a value (reversed: a direction turned around by the
    // axis reversal), and right after it as the text to show.
    void state_changed(CaptureState state, bool reversed);
    void direction_changed(const QString &text);
    void slew_rate_changed(const QString &label);
    void tracking_changed(bool state);
    void error_signal(const QString &message);
    // The chosen mouse was found at another node than the one it had (target_device_path at
    // start, or where it was before an unplug), and grabbed there.
    void device_relocated(const QString &device_path);
    // A command could not be sent (ok false, with why), or one went through after such a failure.
    // Only changes are reported, never each command.
    void link_status_changed(bool ok, const QString &detail);
    // A side button held (FocusStepper::Inward or Outward) or released (0); the wheel turned
    // while one is held. The focuser's commands go out elsewhere: a focuser never holds the mount.
    void focus_requested(int direction);
    void focus_step_changed(int clicks);
    // Whether the grabbed mouse has a side button at all.
    void side_buttons_found(bool found);
    // A gesture asked the mount for something while it is not there: nothing was sent.
    void mount_command_refused();
    // The body has ended; stopped_our_motion: its last stop, on the way out, ended a motion of
    // ours.
    void ended(bool stopped_our_motion);

protected:
    void run() override;

private:
    // Carries out what one event asks for: proxy calls and signals.
    void _handle_event(const InputEvent &event);
    void _take_adopted_rates();
    int _capture(EvdevDevice &device, NodeArrivals &arrivals);
    // After an unplug: stops the mount, waits for the same mouse and grabs it again; 0 once it
    // is held again or a stop request came, -errno when waiting failed. Only a node that
    // appeared after the unplug is taken.
    int _await_return(EvdevDevice &device, const DeviceIdentity &identity, NodeArrivals &arrivals);
    int _take_back(EvdevDevice &device, const QString &old_path, NodeArrivals &arrivals);
    void _show_waiting(bool waiting);
    CaptureState _rest_state() const;
    void _show_state(CaptureState state, bool reversed = false);
    // Sleeps until fd or also_fd (unless -1) can be read, a stop request wakes it, the mount's
    // link has something to do, or timeout_ms (unless -1) passes; -errno when waiting failed. No
    // timer of its own: an idle worker does not wake at all.
    int _wait(int fd, int also_fd, int timeout_ms, bool &readable, bool &also_readable);
    // Lets the link deliver the stops that are due.
    void _serve_link();
    void _wake();
    void _stop_leftover_motion();
    void _report_failure(int error);
    void _carry_out(GestureIntent intent, bool reversed);
    void _step_rate(int step);
    void _toggle_tracking();
    void _move(void (UlvasMountProxy::*move)(), CaptureState state, bool reversed);
    void _stop();
    void _escalate_if_asked();
    void _refuse_escalations();
    void _report_link(const QString &error);

    // Written by stop_thread() and escalate_stop() to end the wait at once.
    int wake_fd = -1;
    enum Escalation { NotAsked, StopAgain, StopAgainAndAbort };
    std::atomic<int> m_escalation{NotAsked};
    std::atomic<int> m_escalated_axis{0};
    QMutex m_escalation_lock;
    bool m_escalations_taken = true;
    std::atomic<bool> m_stopped_motion_at_end{false};
    // The last send failure reported; empty while commands go through.
    QString m_link_error;
    // The mouse is unplugged and the body waits for it.
    bool m_waiting = false;
    // Two bits: an atomic of the struct itself would need libatomic under clang.
    std::atomic<int> m_reversal_bits{0};
    std::atomic<bool> m_mount_ready{true};
    QMutex m_rates_lock;
    std::optional<Rates> m_adopted_rates;
};
