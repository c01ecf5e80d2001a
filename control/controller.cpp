#include "control/controller.h"

#include "common/retireworker.h"
#include "control/mousecapturethread.h"
#include "focus/focusercontrol.h"
#include "focus/focuserdriver.h"
#include "mount/indi/indinames.h"

#include <QThread>
#include <tuple>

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
    default:
        return {};
    }
}

} // namespace

Controller::Controller(const QString &device_name, QObject *parent)
    : QObject(parent), m_proxy(QStringLiteral("127.0.0.1"), 7624, device_name),
      m_monitor(new MountMonitor(this)), m_focuser_monitor(new MountMonitor(this)),
      m_focuser(new FocuserControl(this))
{
    connect(m_monitor, &MountMonitor::tracking_reported, this,
            &Controller::_follow_reported_tracking);
    connect(m_monitor, &MountMonitor::slew_rate_reported, this, &Controller::_follow_reported_rate);
    connect(m_monitor, &MountMonitor::stop_not_taken, this, &Controller::_escalate);
    _connect_focuser();
}

void Controller::_connect_focuser()
{
    connect(m_focuser_monitor, &MountMonitor::changed, this,
            [this] { m_focuser->take_report(m_focuser_monitor->report().focuser); });
    FocuserDriver *driver = m_focuser->driver();
    connect(driver, &FocuserDriver::command_delivered, this,
            [this](const QString &host, qint64 port, const QString &device,
                   const QStringList &properties) {
                m_focuser_monitor->note_command({host, port, device, properties});
            });
    connect(driver, &FocuserDriver::step_size_changed, this, &Controller::focuser_step_changed);
    connect(driver, &FocuserDriver::step_refused, this, &Controller::focuser_step_refused);
    connect(driver, &FocuserDriver::link_status_changed, this, &Controller::link_status_changed);
}

void Controller::watch_focuser(const QString &host, qint64 port, const QString &device)
{
    m_focuser->set_target(host, port, device);
    if (device.isEmpty())
        m_focuser_monitor->stop_watching();
    else
        m_focuser_monitor->watch(host, port, device);
}

Controller::~Controller()
{
    const QList<MouseCaptureThread *> captures = findChildren<MouseCaptureThread *>();
    for (MouseCaptureThread *capture : captures)
        capture->request_stop();
    // No worker presses any more: the focuser is let go, and its thread, which waits for no
    // interruption, ends.
    for (MouseCaptureThread *capture : captures)
        capture->wait();
    delete m_focuser;
    m_focuser = nullptr;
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

void Controller::watch(const QString &host, qint64 port, const QString &device)
{
    m_monitor->watch(host, port, device);
}

void Controller::stop_watching()
{
    m_monitor->stop_watching();
}

void Controller::set_target(const QString &host, const QString &device)
{
    m_proxy.indi_host = host;
    m_proxy.device_name = device;
}

RateDiscovery Controller::start(qint64 port, const QString &mouse_path,
                                const std::optional<DeviceIdentity> &identity)
{
    m_proxy.indi_port = port;
    const RateDiscovery discovery =
        _take_watched_rates() ? RateDiscovery{} : _explain_discovery(m_proxy.fetch_slew_rates());
    // A new target is watched from now on; not earlier, so as not to burden the discovery.
    watch(m_proxy.indi_host, m_proxy.indi_port, m_proxy.device_name);
    _start_capture_worker(mouse_path, identity);
    return discovery;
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
    // The worker's last stop, sent as it ended, may have ended a motion of ours: it is watched
    // like any other, once, after what the worker told before it (still queued).
    if (m_mouse_thread && !running() && m_mouse_thread->stopped_our_motion_at_end() &&
        !m_end_noted) {
        m_end_noted = true;
        QMetaObject::invokeMethod(
            this, [this] { _note_stop_of_our_motion(); }, Qt::QueuedConnection);
    }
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

QString Controller::server_text() const
{
    return QStringLiteral("%1:%2").arg(m_proxy.indi_host).arg(m_proxy.indi_port);
}

bool Controller::_watches_target() const
{
    return m_monitor->watches(m_proxy.indi_host, m_proxy.indi_port, m_proxy.device_name);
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
    retire_worker(m_mouse_thread);
    // What an earlier run left untaken may belong to another rate list.
    m_proxy.reported.clear();
    m_last_state = CaptureState::Ended;
    m_last_motion = CaptureState::Ended;
    m_end_noted = false;
    auto *worker = new MouseCaptureThread(m_proxy, mouse_path, identity, this);
    m_mouse_thread = worker;
    worker->set_reversal(m_reversal);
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
    worker->start();
}

// Every signal of the worker follows a command of ours to its target, which the mount may answer:
// a direction on the motion properties (a stop sets both), the others on their own.
void Controller::_note_commands(MouseCaptureThread *worker)
{
    connect(worker, &MouseCaptureThread::state_changed, m_monitor,
            [this](CaptureState state) { note_state(state); });
    connect(worker, &MouseCaptureThread::slew_rate_changed, m_monitor,
            [this] { note_command(IndiNames::SLEW_RATE); });
    connect(worker, &MouseCaptureThread::tracking_changed, m_monitor,
            [this] { note_command(IndiNames::TRACK_STATE); });
}

void Controller::note_state(CaptureState state)
{
    const bool ends_motion = is_motion(m_last_state) || m_last_state == CaptureState::StopPending;
    m_last_state = state;
    if (is_motion(state))
        m_last_motion = state;
    if (state == CaptureState::Stopped && ends_motion)
        return _note_stop_of_our_motion();
    MountMonitor::Command command = _command({IndiNames::MOTION_NS, IndiNames::MOTION_WE});
    command.stop_delivered = state == CaptureState::Stopped;
    if (is_motion(state))
        std::tie(command.axis, command.direction) = motion_switch(state);
    m_monitor->note_command(command);
}

void Controller::note_command(const QString &property)
{
    m_monitor->note_command(_command({property}));
}

MountMonitor::Command Controller::_command(const QStringList &properties) const
{
    return {m_proxy.indi_host, m_proxy.indi_port, m_proxy.device_name, properties};
}

void Controller::_note_stop_of_our_motion()
{
    MountMonitor::Command command = _command({IndiNames::MOTION_NS, IndiNames::MOTION_WE});
    command.stop_delivered = true;
    command.ends_our_motion = true;
    std::tie(command.axis, command.direction) = motion_switch(m_last_motion);
    m_monitor->note_command(command);
}

// Only ever for a stop of ours that ended our own motion on axis (its motion property): only that
// axis is stopped again, so that another program's motion on the other one goes on.
void Controller::_escalate(bool abort, const QString &axis)
{
    const MotionGuard::Axis which =
        axis == IndiNames::MOTION_NS ? MotionGuard::Axis::NorthSouth : MotionGuard::Axis::WestEast;
    if (running()) {
        m_mouse_thread->escalate_stop(abort, which);
        return;
    }
    // Control has ended: nobody else uses the proxy now.
    m_proxy.stop_axis(which);
    if (abort)
        m_proxy.abort_motion();
}

void Controller::_follow_reported_tracking(bool on)
{
    // The next toggle starts from the mount's state. While control runs the worker owns the
    // proxy and takes the report before its next toggle.
    if (running())
        m_proxy.reported.report_tracking(on);
    else
        m_proxy.tracking_active = on;
    emit tracking_reported(on);
}

void Controller::_follow_reported_rate(int index, const QString &label)
{
    emit slew_rate_changed(label);
    // The next wheel step goes on from the mount's rate, when it is one of our list. While
    // control runs the worker owns the proxy and takes the report before its next step.
    if (m_proxy.slew_rate_names != m_monitor->report().rate_names)
        return;
    if (running())
        m_proxy.reported.report_rate(index);
    else
        m_proxy.current_rate_idx = index;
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
