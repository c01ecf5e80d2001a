/*
 * Opens and grabs one mouse node, then turns its events into mount commands until it is told to
 * stop or reading fails. run() leads through open, grab and _capture(), which waits for input and
 * passes each event to _handle_event(); from there buttons become moves, stops or tracking, and
 * the wheel changes the slew rate. Two flags carry the state: running ends the loop from another
 * thread, and motion_active tells run() whether the mount must still be stopped on the way out.
 */
#include "mousecapturethread.h"

#include "evdevdevice.h"
#include "selectdevices.h"

#include "ulvasmountproxy.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <linux/input.h>
#include <optional>
#include <sys/stat.h>

namespace {

// The loop looks at running between waits, so a longer wait would make stopping slower.
constexpr double WAIT_SECONDS = 0.1;
constexpr unsigned long STOP_WAIT_MS = 2000;

const QString NOT_FOUND_MESSAGE = QStringLiteral(
    "A kiválasztott egér nem található (/dev/input/event* hiba).\nEllenőrizd a csatlakozást!");
const QString PERMISSION_MESSAGE =
    QStringLiteral("Nincs jogosultság az egér kezelésére!\nFuttasd a programot sudo-val, vagy "
                   "adj jogot az /dev/input/ eseményekhez!");
const QString ERROR_PREFIX = QStringLiteral("evdev hiba: ");

double monotonic_seconds()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, which would upset the double
    // click test.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Only a path that is surely absent counts as missing; anything else is left to open().
bool path_missing(const QString &path)
{
    struct stat st;
    return ::stat(path.toLocal8Bit().constData(), &st) != 0 &&
           (errno == ENOENT || errno == ENOTDIR);
}

bool is_permission_error(int error)
{
    return error == -EACCES || error == -EPERM;
}

} // namespace

MouseCaptureThread::MouseCaptureThread(UlvasMountProxy &proxy, QString device_path, QObject *parent)
    : QThread(parent), proxy(proxy), target_device_path(std::move(device_path)),
      last_left_release(-std::numeric_limits<double>::infinity()),
      last_right_release(-std::numeric_limits<double>::infinity()), clock(monotonic_seconds)
{
}

MouseCaptureThread::~MouseCaptureThread()
{
    // The body uses this object's members, and a QThread must not be destroyed while it still
    // runs, hence the wait without a limit.
    running = false;
    requestInterruption();
    wait();
}

bool MouseCaptureThread::stop_thread()
{
    running = false;
    requestInterruption();
    // On false the body is still running, so the object must be kept alive.
    return wait(STOP_WAIT_MS);
}

void MouseCaptureThread::run()
{
    if (path_missing(target_device_path)) {
        emit error_signal(NOT_FOUND_MESSAGE);
        return;
    }
    EvdevDevice device;
    // Each step runs only if the one before gave 0; a failure falls through to the shared clean-up
    // below.
    int rc = device.open(target_device_path);
    if (rc == 0)
        rc = device.grab();
    if (rc == 0)
        rc = _capture(device);
    // Motion switches are latched on the mount: never leave it moving behind us.
    if (motion_active) {
        // If the mouse is unplugged while its left button is held, no release ever arrives and
        // this is the stop the mount gets.
        proxy.stop();
        motion_active = false;
    }
    if (rc < 0)
        _report_failure(rc);
    device.close();
}

int MouseCaptureThread::_capture(EvdevDevice &device)
{
    while (running) {
        const QList<int> readable = select_devices({device.fd()}, WAIT_SECONDS);
        // Asked again after the wait, so that a click made while stopping does not start a move.
        if (!running)
            break;
        if (readable.isEmpty())
            continue;
        QList<InputEvent> events;
        const int rc = device.read_available(events);
        // Events handed over together with a failure are handled before it is returned: a release
        // among them still stops the mount.
        for (const InputEvent &event : events)
            _handle_event(event);
        if (rc < 0)
            return rc;
    }
    return 0;
}

void MouseCaptureThread::_report_failure(int error)
{
    // A permission error is shown even while stopping; other failures are silent once running is
    // cleared.
    if (is_permission_error(error))
        emit error_signal(PERMISSION_MESSAGE);
    else if (running)
        emit error_signal(ERROR_PREFIX + QString::fromLocal8Bit(std::strerror(-error)));
}

void MouseCaptureThread::_handle_event(const InputEvent &event)
{
    // The time of handling, as InputEvent carries no time stamp of its own.
    const double now = clock();
    if (event.type == EV_KEY)
        _handle_button(event.code, event.value, now);
    else if (event.type == EV_REL && event.code == REL_WHEEL)
        _handle_wheel(event.value);
}

void MouseCaptureThread::_handle_button(quint16 code, qint32 value, double now)
{
    if (code == BTN_MIDDLE) {
        if (value == 1)
            emit tracking_changed(proxy.toggle_tracking());
        return;
    }
    if (code != BTN_LEFT && code != BTN_RIGHT)
        return;
    const bool left = code == BTN_LEFT;
    // A reference, so the release below is stored for the button it belongs to; a left click never
    // makes a right press count as double.
    double &last_release = left ? last_left_release : last_right_release;
    if (value == 0) {
        last_release = now;
        _stop();
    } else if (value == 1) {
        // Measured from release to next press: left released at 10.00 and pressed at 10.30 goes
        // north (0.30 < 0.35), pressed at 10.40 it goes west.
        const bool twice = now - last_release < DOUBLE_CLICK_TIMEOUT;
        if (left && twice)
            _move(&UlvasMountProxy::move_north, QStringLiteral("ÉSZAK / FEL"));
        else if (left)
            _move(&UlvasMountProxy::move_west, QStringLiteral("NYUGAT / BALRA"));
        else if (twice)
            _move(&UlvasMountProxy::move_south, QStringLiteral("DÉL / LE"));
        else
            _move(&UlvasMountProxy::move_east, QStringLiteral("KELET / JOBBRA"));
    }
}

void MouseCaptureThread::_handle_wheel(qint32 value)
{
    // Only the sign counts: a value of 3 still moves the rate by one step.
    const int step = value > 0 ? 1 : -1;
    const std::optional<QString> label = proxy.set_slew_rate(proxy.current_rate_idx + step);
    if (label)
        emit slew_rate_changed(*label);
}

void MouseCaptureThread::_move(void (UlvasMountProxy::*move)(), const QString &text)
{
    (proxy.*move)();
    // Every move passes through here, so run() can rely on the flag.
    motion_active = true;
    emit direction_changed(text);
}

void MouseCaptureThread::_stop()
{
    proxy.stop();
    motion_active = false;
    emit direction_changed(QStringLiteral("ÁLL (Stop)"));
}
