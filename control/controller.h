#pragma once

#include "control/capturestate.h"
#include "control/controlstart.h"
#include "control/devicemonitor.h"
#include "input/deviceidentity.h"
#include "mount/link/devicetarget.h"
#include "mount/ulvasmountproxy.h"
#include "settings/axisreversal.h"

#include <QObject>
#include <optional>

class DriverConnector;
class FocuserControl;
class MountSafety;
class MouseCaptureThread;
class QThread;

// Control of the mount from the dedicated mouse. Owns the mount proxy for the program's whole
// life, the watch of the mount (DeviceMonitor), its safety (MountSafety), the focuser on the side
// buttons (its own watch and FocuserControl) and the capture worker while control runs; decides
// what happens at start and stop, and hands the window plain values to show. Lives on the
// window's thread, which touches the proxy only while no capture worker runs: while one does,
// the worker alone does. The watches' reports go straight to the threads that act on them.
class Controller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Controller)

public:
    explicit Controller(const QString &device_name, QObject *parent = nullptr);
    // Stops every capture worker and waits for it: they use the proxy.
    ~Controller() override;

    // For tests that send commands themselves, while control does not run.
    UlvasMountProxy &proxy() { return m_proxy; }
    DeviceMonitor &monitor() const { return *m_monitor; }
    MountSafety &safety() const { return *m_safety; }
    // The focuser on the side buttons: what it reports, and its commands.
    DeviceMonitor &focuser_monitor() const { return *m_focuser_monitor; }
    FocuserControl &focuser() const { return *m_focuser; }
    // The current capture worker, also after a stop that timed out; null before the first start.
    MouseCaptureThread *mouse_thread() const { return m_mouse_thread; }
    // Control runs while the capture worker's thread runs, also after a stop that timed out.
    bool running() const;
    // Where the commands go: the server and the mount.
    const DeviceTarget &target() const { return m_target; }

    // Watches this target from now on; nothing changes when it is the one watched.
    void watch(const DeviceTarget &target);
    void stop_watching();
    // The focuser the side buttons step, watched from now on; an empty device: none.
    void watch_focuser(const DeviceTarget &target);
    // Asks the target's driver to connect; its refusal, when it refuses, shows as our command's.
    void connect_driver(const DeviceTarget &target);
    DriverConnector &drivers() const { return *m_drivers; }
    // Where the next commands go. Set before a start, also when the start goes no further; not
    // while control runs.
    void set_target(const DeviceTarget &target);
    // Starts control of the mouse at mouse_path on the target: the rates come from the watch when
    // it holds them, otherwise from a discovery, which blocks for up to about five seconds.
    // Returns what control starts from; Source::Server when the watch held the rates. Without
    // discover, no discovery: a watch without the rates leaves the proxy's as they are (for a
    // caller that starts again once the mount has defined them).
    ControlStart start(const QString &mouse_path, const std::optional<DeviceIdentity> &identity,
                       bool discover = true);
    // Whether the mount is there to take commands, for this worker and the next ones (see
    // MouseCaptureThread::set_mount_ready). On unless told otherwise.
    void set_mount_ready(bool ready);
    // The rates and tracking the watch holds become control's, also while it runs (from the
    // next event on), without letting the mouse go; false when the watch holds too little.
    bool take_watched_definitions();
    // The axes the mouse drives reversed, from the next press on (also while control runs); a
    // held button keeps its direction until released.
    void set_reversal(AxisReversal reversal);
    AxisReversal reversal() const { return m_reversal; }
    // Asks the worker to end, waits its usual time, and returns the state to show.
    CaptureState stop();
    // The state to show once control is over: Ended, unless a stop has not reached the server.
    CaptureState rest_state() const;
    // At the program's end: waits for the worker however long its last command takes, and gives
    // a stop still owed its last tries.
    void finish();
    // The mount answered with its definitions and has no tracking property.
    bool tracking_missing() const;
    QString server_text() const { return m_target.server_text(); }
    // What the worker tells: a direction or rest of ours, and a command that set one property
    // (the slew rate, tracking). Public for tests that send commands through the proxy
    // themselves.
    void note_state(CaptureState state);
    void note_command(const QString &property);

signals:
    // The worker's direction or rest; reversed: a direction the axis reversal turned around.
    void state_changed(CaptureState state, bool reversed);
    // The rate our command set or the mount reports.
    void slew_rate_changed(const QString &label);
    // The tracking state after our toggle.
    void tracking_changed(bool on);
    // The tracking state the mount reports.
    void tracking_reported(bool on);
    void link_status_changed(bool ok, const QString &detail);
    void error_signal(const QString &message);
    void device_relocated(const QString &device_path);
    // The current capture worker has ended.
    void capture_finished();
    // A side button held (FocusStepper::Inward or Outward) or released (0).
    void focus_requested(int direction);
    void focuser_step_changed(int size, bool by_time);
    // The held direction whose step the focuser refused, or 0 once steps may go again.
    void focuser_step_refused(int direction);
    // Whether the grabbed mouse has side buttons.
    void side_buttons_found(bool found);
    // A gesture asked the mount for something while it was not there: nothing was sent.
    void mount_command_refused();

private:
    bool _take_watched_rates();
    RateDiscovery _explain_discovery(RateDiscovery discovery) const;
    bool _watches_target() const;
    void _start_capture_worker(const QString &mouse_path,
                               const std::optional<DeviceIdentity> &identity);
    void _note_commands(MouseCaptureThread *worker);
    void _connect_monitors();
    void _connect_focuser();
    void _connect_focus_requests(MouseCaptureThread *worker);

    UlvasMountProxy m_proxy;
    DeviceTarget m_target;
    DeviceMonitor *m_monitor;
    DeviceMonitor *m_focuser_monitor;
    MountSafety *m_safety;
    FocuserControl *m_focuser;
    MouseCaptureThread *m_mouse_thread = nullptr;
    DriverConnector *m_drivers;
    AxisReversal m_reversal;
    bool m_mount_ready = true;
};
