#include "control/controller.h"

#include "common/retireworker.h"
#include "control/driverconnector.h"
#include "control/mountsafety.h"
#include "control/mousecapturethread.h"
#include "control/stopwatchdog.h"
#include "focus/focusercontrol.h"
#include "focus/focuserdriver.h"
#include "mount/indi/indinames.h"

#include <QThread>

Controller::Controller(const QString &device_name, QObject *parent)
    : QObject(parent),
      m_proxy(QStringLiteral("127.0.0.1"), 7624, device_name), m_target{m_proxy.indi_host,
                                                                        m_proxy.indi_port,
                                                                        device_name},
      m_monitor(new DeviceMonitor(this)), m_focuser_monitor(new DeviceMonitor(this)),
      m_safety(new MountSafety(m_proxy.reported, this)), m_focuser(new FocuserControl(this)),
      m_drivers(new DriverConnector(this))
{
    _connect_monitors();
    _connect_focuser();
}

// The mount's reports reach its safety on that one's thread, and the window through this one.
void Controller::_connect_monitors()
{
    StopWatchdog *watchdog = m_safety->watchdog();
    m_monitor->forward_reports(
        watchdog, [watchdog](const DeviceReport &report) { watchdog->take_report(report); });
    connect(watchdog, &StopWatchdog::stop_not_taken, m_monitor,
            [this](bool abort) { m_monitor->show_stop_not_taken(abort); });
    connect(watchdog, &StopWatchdog::still_moving, m_monitor, &DeviceMonitor::show_still_moving);
    connect(m_monitor, &DeviceMonitor::tracking_reported, this, &Controller::tracking_reported);
    connect(m_monitor, &DeviceMonitor::slew_rate_reported, this,
            [this](int, const QString &label) { emit slew_rate_changed(label); });
}

// The focuser's reports go straight to its driver's thread: a step never waits for the window.
void Controller::_connect_focuser()
{
    FocuserDriver *driver = m_focuser->driver();
    m_focuser_monitor->forward_reports(
        driver, [driver](const DeviceReport &report) { driver->take_report(report.focuser); });
    connect(driver, &FocuserDriver::command_delivered, this,
            [this](const DeviceTarget &target, const QStringList &properties) {
                m_focuser_monitor->note_command({target, properties});
            });
    connect(driver, &FocuserDriver::step_size_changed, this, &Controller::focuser_step_changed);
    connect(driver, &FocuserDriver::step_refused, this, &Controller::focuser_step_refused);
    connect(driver, &FocuserDriver::link_status_changed, this, &Controller::link_status_changed);
}

void Controller::watch_focuser(const DeviceTarget &target)
{
    if (m_focuser_monitor->watches(target))
        return m_focuser_monitor->retry_now();
    // The old watch's reports, still on their way, no longer count once the driver has the new
    // target.
    m_focuser_monitor->stop_watching();
    m_focuser->set_target(target);
    if (!target.device.isEmpty())
        m_focuser_monitor->watch(target);
}

void Controller::connect_driver(const DeviceTarget &target)
{
    for (DeviceMonitor *monitor : {m_monitor, m_focuser_monitor})
        if (monitor->watches(target))
            monitor->note_command({target, {IndiNames::CONNECTION}});
    m_drivers->connect_driver(target);
}

Controller::~Controller()
{
    m_safety->set_worker(nullptr);
    const QList<MouseCaptureThread *> captures = findChildren<MouseCaptureThread *>();
    for (MouseCaptureThread *capture : captures)
        capture->request_stop();
    // No worker presses any more: the focuser is let go, and its thread, which waits for no
    // interruption, ends.
    for (MouseCaptureThread *capture : captures)
        capture->wait();
    delete m_focuser;
    m_focuser = nullptr;
    // Its thread waits for events, not for an interruption.
    delete m_safety;
    m_safety = nullptr;
    // The watches too: no thread object may go while its thread runs.
    for (QThread *worker : findChildren<QThread *>()) {
        worker->requestInterruption();
        worker->wait();
    }
}

bool Controller::running() const
{
    return m_mouse_thread && m_mouse_thread->isRunning();
}

void Controller::watch(const DeviceTarget &target)
{
    m_safety->set_watched_target(target);
    m_monitor->watch(target);
}

void Controller::stop_watching()
{
    m_safety->set_watched_target({});
    m_monitor->stop_watching();
}

void Controller::set_target(const DeviceTarget &target)
{
    if (running())
        return;
    m_target = target;
    m_proxy.indi_host = target.host;
    m_proxy.indi_port = target.port;
    m_proxy.device_name = target.device;
    m_safety->set_control_target(target, m_proxy.slew_rate_names);
}

ControlStart Controller::start(const QString &mouse_path,
                               const std::optional<DeviceIdentity> &identity, bool discover)
{
    ControlStart start;
    if (!_take_watched_rates() && discover)
        start.discovery = _explain_discovery(m_proxy.fetch_slew_rates());
    start.rate_label = m_proxy.slew_rates.value(m_proxy.current_rate_idx);
    start.tracking = m_proxy.tracking_active;
    // A new target is watched from now on; not earlier, so as not to burden the discovery.
    watch(m_target);
    _start_capture_worker(mouse_path, identity);
    return start;
}

void Controller::set_mount_ready(bool ready)
{
    m_mount_ready = ready;
    if (m_mouse_thread)
        m_mouse_thread->set_mount_ready(ready);
}

bool Controller::take_watched_definitions()
{
    if (!running())
        return _take_watched_rates();
    const DeviceReport &report = m_monitor->report();
    if (!_watches_target() || !report.holds_definitions())
        return false;
    MouseCaptureThread::Rates rates{report.rate_names, report.rate_labels,
                                    qMax(0, report.rate_index), report.tracking};
    m_mouse_thread->adopt_rates(rates);
    m_safety->set_control_target(m_target, rates.names);
    return true;
}

void Controller::set_reversal(AxisReversal reversal)
{
    m_reversal = reversal;
    if (m_mouse_thread)
        m_mouse_thread->set_reversal(reversal);
}

CaptureState Controller::stop()
{
    // A worker still inside a slow mount command keeps running past the wait; the next stop
    // stops again until it has ended.
    if (m_mouse_thread)
        m_mouse_thread->stop_thread();
    // Whatever became of the worker's last release.
    m_focuser->release();
    return rest_state();
}

CaptureState Controller::rest_state() const
{
    // Moving or not stopped yet: until a stop is delivered the mount may still move.
    if (!m_proxy.motion.in_motion())
        return CaptureState::Ended;
    // A worker still ending keeps trying; once it has ended, nobody does until the next start.
    return running() ? CaptureState::StopPending : CaptureState::StopUndelivered;
}

void Controller::finish()
{
    stop_watching();
    m_focuser_monitor->stop_watching();
    // Past the usual wait the worker is inside a mount command, which its network timeouts bound.
    if (running() && !m_mouse_thread->stop_thread())
        m_mouse_thread->wait();
    // A stop left undelivered by an earlier run gets its last tries before the program ends.
    if (m_proxy.motion.stop_pending())
        m_proxy.finish_stops(MouseCaptureThread::FINAL_STOP_SECONDS);
    m_focuser->release_and_wait();
}

bool Controller::tracking_missing() const
{
    return m_monitor->tracking_missing();
}

bool Controller::_watches_target() const
{
    return m_monitor->watches(m_target);
}

// Starts control from what the watch holds; false when it holds too little.
bool Controller::_take_watched_rates()
{
    const DeviceReport &report = m_monitor->report();
    if (!_watches_target() || !report.holds_definitions())
        return false;
    m_proxy.slew_rate_names = report.rate_names;
    m_proxy.slew_rates = report.rate_labels;
    m_proxy.current_rate_idx = report.rate_index >= 0
                                   ? report.rate_index
                                   : qMin(m_proxy.current_rate_idx, report.rate_names.size() - 1);
    if (report.tracking)
        m_proxy.tracking_active = *report.tracking;
    return true;
}

// A device whose driver is off sends no rates (the name is no typo), or the rates it had: either
// way it will not move.
RateDiscovery Controller::_explain_discovery(RateDiscovery discovery) const
{
    const DeviceReport &report = m_monitor->report();
    if (discovery.source != RateDiscovery::Source::Unreachable && _watches_target() &&
        report.device_known && report.driver_connected == false)
        discovery.source = RateDiscovery::Source::DriverOff;
    return discovery;
}

void Controller::_start_capture_worker(const QString &mouse_path,
                                       const std::optional<DeviceIdentity> &identity)
{
    m_safety->set_worker(nullptr);
    retire_worker(m_mouse_thread);
    // What an earlier run left untaken may belong to another rate list.
    m_proxy.reported.clear();
    m_safety->set_control_target(m_target, m_proxy.slew_rate_names);
    auto *worker = new MouseCaptureThread(m_proxy, mouse_path, identity, this);
    m_mouse_thread = worker;
    worker->set_reversal(m_reversal);
    worker->set_mount_ready(m_mount_ready);
    connect(worker, &MouseCaptureThread::mount_command_refused, this,
            &Controller::mount_command_refused);
    connect(worker, &MouseCaptureThread::device_relocated, this, &Controller::device_relocated);
    connect(worker, &MouseCaptureThread::state_changed, this, &Controller::state_changed);
    connect(worker, &MouseCaptureThread::slew_rate_changed, this, &Controller::slew_rate_changed);
    connect(worker, &MouseCaptureThread::tracking_changed, this, &Controller::tracking_changed);
    connect(worker, &MouseCaptureThread::link_status_changed, this,
            &Controller::link_status_changed);
    connect(worker, &MouseCaptureThread::error_signal, this, &Controller::error_signal);
    connect(worker, &QThread::finished, this, [this, worker] {
        if (worker == m_mouse_thread)
            emit capture_finished();
    });
    _connect_focus_requests(worker);
    _note_commands(worker);
    m_safety->set_worker(worker);
    worker->start();
}

// Every signal of the worker follows a command of ours to its target, which the mount may answer:
// a direction on the motion properties (a stop sets both), the others on their own. Directions
// and the worker's end also reach the mount's safety, straight on its thread.
void Controller::_note_commands(MouseCaptureThread *worker)
{
    StopWatchdog *watchdog = m_safety->watchdog();
    connect(worker, &MouseCaptureThread::state_changed, watchdog,
            [watchdog](CaptureState state) { watchdog->note_state(state); });
    connect(worker, &MouseCaptureThread::ended, watchdog,
            [watchdog](bool stopped_our_motion) { watchdog->note_end(stopped_our_motion); });
    connect(worker, &MouseCaptureThread::state_changed, m_monitor,
            [this] { note_command(QString()); });
    connect(worker, &MouseCaptureThread::slew_rate_changed, m_monitor,
            [this] { note_command(IndiNames::SLEW_RATE); });
    connect(worker, &MouseCaptureThread::tracking_changed, m_monitor,
            [this] { note_command(IndiNames::TRACK_STATE); });
}

void Controller::note_state(CaptureState state)
{
    m_safety->note_state(state);
    note_command(QString());
}

// An empty property: a direction or a stop, which set the motion properties.
void Controller::note_command(const QString &property)
{
    const QStringList properties = property.isEmpty()
                                       ? QStringList{IndiNames::MOTION_NS, IndiNames::MOTION_WE}
                                       : QStringList{property};
    m_monitor->note_command({m_target, properties});
}

// Straight from the worker's thread to the focuser's: the window never holds a release back. A
// mouse that goes or a worker that ends sends no release: it is made here.
void Controller::_connect_focus_requests(MouseCaptureThread *worker)
{
    FocuserControl *focuser = m_focuser;
    connect(
        worker, &MouseCaptureThread::focus_requested, focuser,
        [focuser](int direction) {
            if (direction == 0)
                focuser->release();
            else
                focuser->press(direction);
        },
        Qt::DirectConnection);
    connect(
        worker, &MouseCaptureThread::focus_step_changed, focuser,
        [focuser](int clicks) { focuser->change_step(clicks); }, Qt::DirectConnection);
    connect(
        worker, &MouseCaptureThread::state_changed, focuser,
        [focuser](CaptureState state) {
            if (state == CaptureState::MouseGone)
                focuser->release();
        },
        Qt::DirectConnection);
    connect(
        worker, &QThread::finished, focuser, [focuser] { focuser->release(); },
        Qt::DirectConnection);
    connect(worker, &MouseCaptureThread::focus_requested, this, &Controller::focus_requested);
    connect(worker, &MouseCaptureThread::side_buttons_found, this, &Controller::side_buttons_found);
}
