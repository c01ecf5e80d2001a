#include "control/mousecapturethread.h"

#include "input/evdevdevice.h"
#include "input/mouselocator.h"
#include "input/nodearrivals.h"

#include "common/crashsignalstack.h"
#include "control/axisreverser.h"
#include "mount/ulvasmountproxy.h"

#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <linux/input.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned long STOP_WAIT_MS = 2000;
// udev opens a new node to the user a moment after it appears: for this long after a node
// appears, one that is refused is tried again this often.
constexpr double ACCESS_GRACE_SECONDS = 1.0;
constexpr int ACCESS_RETRY_MS = 50;

// The messages are translated when emitted, once the window has chosen its language.
const char *const PERMISSION_MESSAGE =
    QT_TRANSLATE_NOOP("MouseCaptureThread",
                      "Nincs jogosultság az egér kezelésére!\nFuttasd a programot sudo-val, vagy "
                      "adj jogot az /dev/input/ eseményekhez!");
const char *const ERROR_PREFIX = QT_TRANSLATE_NOOP("MouseCaptureThread", "evdev hiba: ");

double monotonic_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The sooner of two poll() timeouts, -1 meaning none.
int earliest(int a_ms, int b_ms)
{
    if (a_ms < 0 || b_ms < 0)
        return std::max(a_ms, b_ms);
    return std::min(a_ms, b_ms);
}

// The window's thread handles the signals that ask the program to end; here they would only cut
// a mount command's connect short.
void block_termination_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&set, signal_number);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool has_side_buttons(const EvdevDevice &device)
{
    for (const unsigned int code : {BTN_SIDE, BTN_EXTRA, BTN_FORWARD, BTN_BACK})
        if (device.reports(EV_KEY, code))
            return true;
    return false;
}

} // namespace

MouseCaptureThread::MouseCaptureThread(UlvasMountProxy &proxy, QString device_path,
                                       std::optional<DeviceIdentity> identity, QObject *parent)
    : QThread(parent), proxy(proxy), target_device_path(std::move(device_path)),
      target_identity(std::move(identity)), clock(monotonic_seconds),
      wake_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    qRegisterMetaType<CaptureState>();
}

MouseCaptureThread::~MouseCaptureThread()
{
    request_stop();
    wait();
    if (wake_fd >= 0)
        ::close(wake_fd);
}

QString MouseCaptureThread::stop_pending_text()
{
    return tr("STOP ÚJRAKÜLDÉSE… MÉG MOZOGHAT!");
}

QString MouseCaptureThread::stop_undelivered_text()
{
    return tr("A STOP NEM ÉRT CÉLBA! MOZOGHAT!");
}

QString MouseCaptureThread::stopped_text()
{
    return tr("ÁLL (Stop)");
}

QString MouseCaptureThread::mouse_gone_text()
{
    return tr("AZ EGÉR ELTŰNT, VÁROK RÁ…");
}

QString MouseCaptureThread::state_text(CaptureState state, bool reversed)
{
    if (reversed && is_motion(state))
        return AxisReverser::turned_text(state);
    switch (state) {
    case CaptureState::North:
        return tr("ÉSZAK / FEL");
    case CaptureState::South:
        return tr("DÉL / LE");
    case CaptureState::East:
        return tr("KELET / JOBBRA");
    case CaptureState::West:
        return tr("NYUGAT / BALRA");
    case CaptureState::Stopped:
    case CaptureState::Ended:
        return stopped_text();
    case CaptureState::StopPending:
        return stop_pending_text();
    case CaptureState::StopUndelivered:
        return stop_undelivered_text();
    case CaptureState::MouseGone:
        return mouse_gone_text();
    }
    return stopped_text();
}

bool MouseCaptureThread::stop_thread()
{
    request_stop();
    return wait(STOP_WAIT_MS);
}

void MouseCaptureThread::request_stop()
{
    running = false;
    requestInterruption();
    _wake();
}

bool MouseCaptureThread::escalate_stop(bool abort, MotionGuard::Axis axis)
{
    const QMutexLocker lock(&m_escalation_lock);
    if (!m_escalations_taken)
        return false;
    m_escalated_axis.store(int(axis));
    m_escalation.store(abort ? StopAgainAndAbort : StopAgain);
    _wake();
    return true;
}

// After this, escalate_stop() refuses: whoever asks sends the stop itself. One asked before is
// carried out here.
void MouseCaptureThread::_refuse_escalations()
{
    {
        const QMutexLocker lock(&m_escalation_lock);
        m_escalations_taken = false;
    }
    _escalate_if_asked();
}

void MouseCaptureThread::_escalate_if_asked()
{
    const int asked = m_escalation.exchange(NotAsked);
    const auto axis = MotionGuard::Axis(m_escalated_axis.load());
    // A button held since on that axis has a motion of its own, which its release stops.
    if (asked == NotAsked || proxy.motion.state(axis) == MotionGuard::State::Moving)
        return;
    // The stop stands: only sent again, so the state stays, and the window keeps telling why.
    proxy.stop_axis(axis);
    if (asked == StopAgainAndAbort)
        proxy.abort_motion();
    _report_link(proxy.last_send_error);
    if (proxy.motion.stop_pending())
        _show_state(_rest_state());
}

void MouseCaptureThread::_wake()
{
    const quint64 one = 1;
    if (wake_fd >= 0) [[maybe_unused]]
        const ssize_t n = ::write(wake_fd, &one, sizeof(one));
}

void MouseCaptureThread::run()
{
    // This thread sends mount commands: a stack overflow here must still stop the mount.
    const CrashSignalStack crash_stack;
    EvdevDevice device;
    // Set up before the node is opened: whoever sees the mouse held sees the watch in place.
    NodeArrivals arrivals;
    MouseLocator locator(target_device_path, target_identity);
    int rc = locator.open(device);
    if (rc == MouseLocator::REFUSED) {
        _refuse_escalations();
        emit error_signal(locator.refusal());
        emit ended(false);
        return;
    }
    if (rc == 0 && device.path() != target_device_path)
        emit device_relocated(device.path());
    if (rc == 0)
        rc = device.grab();
    // Read from the grabbed device: what an unplug waits for, whatever the settings held.
    const DeviceIdentity grabbed = rc == 0 ? device.identity() : DeviceIdentity();
    if (rc == 0) {
        arrivals.hold(device);
        emit side_buttons_found(has_side_buttons(device));
    }
    // Commands from now on find their connection open; a press may come any moment.
    if (rc == 0)
        proxy.keep_connections_ready(true);
    while (rc == 0 && running) {
        rc = _capture(device, arrivals);
        if (rc == -ENODEV && running)
            rc = _await_return(device, grabbed, arrivals);
    }
    const bool ours_moving = proxy.motion.in_motion();
    _stop_leftover_motion();
    if (rc < 0)
        _report_failure(rc);
    device.close();
    // The mouse is free again; a stop the link swallowed still gets a few more tries.
    if (proxy.motion.stop_pending())
        proxy.finish_stops(FINAL_STOP_SECONDS);
    _refuse_escalations();
    m_stopped_motion_at_end = ours_moving && !proxy.motion.in_motion();
    // Once control has ended the server keeps no connection of ours.
    proxy.keep_connections_ready(false);
    emit ended(m_stopped_motion_at_end);
}

void MouseCaptureThread::_stop_leftover_motion()
{
    // Motion switches are latched on the mount: never leave it moving behind us.
    if (proxy.motion.moving())
        proxy.stop();
}

int MouseCaptureThread::_capture(EvdevDevice &device, NodeArrivals &arrivals)
{
    block_termination_signals();
    while (running) {
        bool readable = false;
        bool nodes_changed = false;
        const int wait_rc = _wait(device.fd(), arrivals.fd(), -1, readable, nodes_changed);
        if (wait_rc < 0)
            return wait_rc;
        if (!running)
            break;
        _escalate_if_asked();
        // Devices plugged in now are there when the mouse goes: read off, so they never count
        // as the mouse coming back.
        if (nodes_changed)
            arrivals.take_changes();
        _serve_link();
        if (!readable)
            continue;
        QList<InputEvent> events;
        const int rc = device.read_available(events);
        for (const InputEvent &event : events)
            _handle_event(event);
        if (rc < 0)
            return rc;
    }
    return 0;
}

int MouseCaptureThread::_wait(int fd, int also_fd, int timeout_ms, bool &readable,
                              bool &also_readable)
{
    // Ours first; poll() skips an entry of -1. What the link waits on follows.
    LinkWaits link = proxy.waits();
    std::vector<pollfd> polled{{fd, POLLIN, 0}, {also_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    polled.insert(polled.end(), link.polled.cbegin(), link.polled.cend());
    const int n = ::poll(polled.data(), polled.size(), earliest(link.timeout_ms, timeout_ms));
    if (n < 0 && errno != EINTR)
        return -errno;
    // Read off, so that the next wait sleeps again; what woke it is in running and m_escalation.
    quint64 wakes = 0;
    if (n > 0 && polled[2].revents != 0 && ::read(wake_fd, &wakes, sizeof(wakes)) < 0)
        wakes = 0;
    // A device that has gone away (hang-up or error) counts as readable: the read says why.
    readable = n > 0 && polled[0].revents != 0;
    also_readable = n > 0 && polled[1].revents != 0;
    return 0;
}

void MouseCaptureThread::_serve_link()
{
    const bool stop_delivered = proxy.woke();
    // A delivered stop is a command that went through; a move sent late may have failed.
    if (stop_delivered)
        proxy.last_send_error.clear();
    _report_link(proxy.last_send_error);
    if (stop_delivered && !proxy.motion.in_motion())
        _show_state(_rest_state());
}

int MouseCaptureThread::_await_return(EvdevDevice &device, const DeviceIdentity &identity,
                                      NodeArrivals &arrivals)
{
    // As on every way out: the mount never keeps moving for a mouse that is gone.
    _stop_leftover_motion();
    const QString old_path = device.path();
    device.close();
    _show_waiting(true);
    if (arrivals.error() < 0)
        return arrivals.error();
    MouseLocator locator(old_path, identity);
    double retry_until = monotonic_seconds() + ACCESS_GRACE_SECONDS;
    // Looked for once before sleeping: it may have come back before the unplug was noticed.
    arrivals.take_changes();
    bool look = true;
    while (running) {
        if (look && locator.open_among(device, arrivals.nodes()) == 0)
            return _take_back(device, old_path, arrivals);
        const bool retry = locator.met_denied_node() && monotonic_seconds() < retry_until;
        bool changed = false;
        bool unused = false;
        const int rc = _wait(arrivals.fd(), -1, retry ? ACCESS_RETRY_MS : -1, changed, unused);
        if (rc < 0)
            return rc;
        if (running)
            _escalate_if_asked();
        if (running)
            _serve_link();
        const bool appeared = changed && arrivals.take_changes();
        if (appeared)
            retry_until = monotonic_seconds() + ACCESS_GRACE_SECONDS;
        look = appeared || retry;
    }
    return 0;
}

int MouseCaptureThread::_take_back(EvdevDevice &device, const QString &old_path,
                                   NodeArrivals &arrivals)
{
    const int rc = device.grab();
    if (rc < 0)
        return rc;
    arrivals.hold(device);
    if (device.path() != old_path)
        emit device_relocated(device.path());
    // The kernel releases the buttons of a mouse that goes: that is no click, so the first press
    // on the returned mouse is a single one.
    gestures.forget_releases();
    _show_waiting(false);
    return 0;
}

void MouseCaptureThread::_show_waiting(bool waiting)
{
    m_waiting = waiting;
    _show_state(_rest_state());
}

CaptureState MouseCaptureThread::_rest_state() const
{
    if (proxy.motion.stop_pending())
        return CaptureState::StopPending;
    return m_waiting ? CaptureState::MouseGone : CaptureState::Stopped;
}

void MouseCaptureThread::_show_state(CaptureState state, bool reversed)
{
    emit state_changed(state, reversed);
    emit direction_changed(state_text(state, reversed));
}

void MouseCaptureThread::_report_failure(int error)
{
    if (EvdevDevice::is_permission_error(error))
        emit error_signal(tr(PERMISSION_MESSAGE));
    else if (running)
        emit error_signal(tr(ERROR_PREFIX) + QString::fromLocal8Bit(std::strerror(-error)));
}

void MouseCaptureThread::adopt_rates(const Rates &rates)
{
    const QMutexLocker lock(&m_rates_lock);
    m_adopted_rates = rates;
}

void MouseCaptureThread::_take_adopted_rates()
{
    std::optional<Rates> rates;
    {
        const QMutexLocker lock(&m_rates_lock);
        rates.swap(m_adopted_rates);
    }
    if (!rates)
        return;
    proxy.slew_rate_names = rates->names;
    proxy.slew_rates = rates->labels;
    proxy.current_rate_idx = rates->index;
    if (rates->tracking)
        proxy.tracking_active = *rates->tracking;
    // Reports taken against the old list mean nothing in the new one.
    proxy.reported.clear();
}

void MouseCaptureThread::_handle_event(const InputEvent &event)
{
    // Before any command of this event: a wheel step goes from the rates the mount has now.
    _take_adopted_rates();
    const GestureIntent asked = gestures.map(event, clock());
    const AxisReversal axes = reversal();
    _carry_out(AxisReverser::apply(asked, axes), AxisReverser::turns(asked, axes));
    _report_link(proxy.last_send_error);
}

void MouseCaptureThread::_report_link(const QString &error)
{
    if (error == m_link_error)
        return;
    m_link_error = error;
    emit link_status_changed(error.isEmpty(), error);
}

namespace {

// What a gesture asks of the mount itself, as opposed to a release or the focuser.
bool asks_mount(GestureIntent intent)
{
    switch (intent) {
    case GestureIntent::MoveNorth:
    case GestureIntent::MoveSouth:
    case GestureIntent::MoveEast:
    case GestureIntent::MoveWest:
    case GestureIntent::ToggleTracking:
    case GestureIntent::RateUp:
    case GestureIntent::RateDown:
        return true;
    default:
        return false;
    }
}

} // namespace

void MouseCaptureThread::_carry_out(GestureIntent intent, bool reversed)
{
    // Nothing is kept for a mount that is not there: it would move long after the press.
    if (asks_mount(intent) && !mount_ready())
        return emit mount_command_refused();
    switch (intent) {
    case GestureIntent::None:
        return;
    case GestureIntent::MoveNorth:
        return _move(&UlvasMountProxy::move_north, CaptureState::North, reversed);
    case GestureIntent::MoveSouth:
        return _move(&UlvasMountProxy::move_south, CaptureState::South, reversed);
    case GestureIntent::MoveEast:
        return _move(&UlvasMountProxy::move_east, CaptureState::East, reversed);
    case GestureIntent::MoveWest:
        return _move(&UlvasMountProxy::move_west, CaptureState::West, reversed);
    case GestureIntent::Stop:
        return _stop();
    case GestureIntent::ToggleTracking:
        return _toggle_tracking();
    case GestureIntent::RateUp:
        return _step_rate(1);
    case GestureIntent::RateDown:
        return _step_rate(-1);
    case GestureIntent::FocusInward:
        return emit focus_requested(-1);
    case GestureIntent::FocusOutward:
        return emit focus_requested(1);
    case GestureIntent::FocusRelease:
        return emit focus_requested(0);
    case GestureIntent::FocusStepUp:
        return emit focus_step_changed(1);
    case GestureIntent::FocusStepDown:
        return emit focus_step_changed(-1);
    }
}

void MouseCaptureThread::_step_rate(int step)
{
    // Steps on from the mount's rate, also when another program changed it.
    proxy.follow_reports();
    const std::optional<QString> label = proxy.set_slew_rate(proxy.current_rate_idx + step);
    if (label)
        emit slew_rate_changed(*label);
}

void MouseCaptureThread::_toggle_tracking()
{
    // Toggles what the mount has, also when another program changed it.
    proxy.follow_reports();
    emit tracking_changed(proxy.toggle_tracking());
}

void MouseCaptureThread::_move(void (UlvasMountProxy::*move)(), CaptureState state, bool reversed)
{
    (proxy.*move)();
    _show_state(state, reversed);
}

void MouseCaptureThread::_stop()
{
    // A refused press set nothing moving; a motion of ours is stopped whatever the mount's state.
    if (mount_ready() || proxy.motion.in_motion())
        proxy.stop();
    _show_state(_rest_state());
}

void MouseCaptureThread::set_reversal(AxisReversal axes)
{
    m_reversal_bits.store((axes.north_south ? 1 : 0) | (axes.west_east ? 2 : 0));
}

AxisReversal MouseCaptureThread::reversal() const
{
    const int bits = m_reversal_bits.load();
    return AxisReversal{(bits & 1) != 0, (bits & 2) != 0};
}
