/*
 * Opens every mouse it may read, then waits for the first press on any of them. run() gets the
 * candidates from _open_candidates() and hands them to _wait_for_press(), which watches all
 * descriptors together and lets _read_press() look for the press. Results leave as signals, while
 * return codes carry failures back to run(), the one place that reports them. The devices belong
 * to run() and live until it returns.
 */
#include "input/mousedetectthread.h"

#include "common/crashsignalstack.h"

#include "input/evdevdevice.h"
#include "input/listeventnodes.h"
#include "input/mouselocator.h"
#include "input/selectdevices.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <linux/input.h>

namespace {

constexpr double WAIT_SECONDS = 0.2;

// The messages are translated when emitted, once the window has chosen its language.
const char *const NO_MOUSE_MESSAGE =
    QT_TRANSLATE_NOOP("MouseDetectThread", "Nem található egyetlen egér sem a rendszerben!");
const char *const PERMISSION_MESSAGE = QT_TRANSLATE_NOOP(
    "MouseDetectThread", "Nincs jogosultság az /dev/input eszközök olvasására (futtasd sudo-val)!");
const char *const ERROR_PREFIX = QT_TRANSLATE_NOOP("MouseDetectThread", "Eszközfelismerési hiba: ");

} // namespace

MouseDetectThread::MouseDetectThread(int timeout_sec, QObject *parent)
    : QThread(parent), timeout_sec(timeout_sec)
{
}

MouseDetectThread::~MouseDetectThread()
{
    requestInterruption();
    wait();
}

void MouseDetectThread::run()
{
    // Declared first, so it outlives the candidates and covers the whole body.
    const CrashSignalStack crash_stack;
    Devices candidates;
    bool refused = false;
    int rc = _open_candidates(candidates, refused);
    if (rc == 0 && candidates.empty()) {
        // A refused node is only worth mentioning when it is why no mouse was found.
        emit error_signal(tr(refused ? PERMISSION_MESSAGE : NO_MOUSE_MESSAGE));
        return;
    }
    if (rc == 0)
        rc = _wait_for_press(candidates);
    if (rc < 0)
        _report_failure(rc);
}

// Nodes this process may not open are skipped; refused tells whether any was.
int MouseDetectThread::_open_candidates(Devices &candidates, bool &refused)
{
    QStringList paths;
    int rc = list_event_nodes(paths);
    // A folder that may not be read counts like a refused node: the result is 0 without
    // candidates, and run() shows the permission message.
    refused = EvdevDevice::is_permission_error(rc);
    if (rc < 0)
        return refused ? 0 : rc;
    for (const QString &path : paths) {
        auto device = std::make_unique<EvdevDevice>();
        rc = device->open(path);
        if (EvdevDevice::is_permission_error(rc)) {
            refused = true;
            continue;
        }
        // Unlike a refusal, any other failure to open ends the whole search.
        if (rc < 0)
            return rc;
        // Only what the capture would take: a touchpad or tablet clicked now is no answer.
        if (MouseLocator::is_mouse(*device))
            candidates.push_back(std::move(device));
    }
    return 0;
}

int MouseDetectThread::_wait_for_press(const Devices &candidates)
{
    // Kept in the order of candidates, so a position in one list is valid in the other.
    QList<int> fds;
    for (const auto &device : candidates)
        fds.append(device->fd());
    QElapsedTimer elapsed;
    elapsed.start();
    // The LL keeps the product from overflowing int; 15 s gives 15000 ms. The time is checked
    // between waits, so the end may come up to one wait late.
    while (elapsed.elapsed() < timeout_sec * 1000LL) {
        if (isInterruptionRequested())
            return 0;
        const QList<int> readable = select_devices(fds, WAIT_SECONDS);
        // Asked again after the wait, so a click made while cancelling is not reported. An
        // interrupted search emits neither detected nor timed_out.
        if (isInterruptionRequested())
            return 0;
        for (const int fd : readable) {
            const int index = fds.indexOf(fd);
            const int rc = _read_press(*candidates[index]);
            if (rc < 0)
                return rc;
            // Leaving at the first press ensures that detected is emitted at most once, even if
            // two mice were clicked during the same wait.
            if (rc > 0)
                return 0;
        }
    }
    emit timed_out();
    return 0;
}

int MouseDetectThread::_read_press(EvdevDevice &device)
{
    QList<InputEvent> events;
    const int rc = device.read_available(events);
    for (const InputEvent &event : events) {
        // Value 1 is a press. A release (0) is passed over, so letting go of a button held since
        // before the start is no answer, and so is auto-repeat (2).
        if (event.type == EV_KEY && event.value == 1) {
            // A press wins over a read failure that came with it, since 1 is returned instead of
            // rc.
            emit detected(device.path());
            return 1;
        }
    }
    return rc;
}

void MouseDetectThread::_report_failure(int error)
{
    if (EvdevDevice::is_permission_error(error))
        emit error_signal(tr(PERMISSION_MESSAGE));
    else
        emit error_signal(tr(ERROR_PREFIX) + QString::fromLocal8Bit(std::strerror(-error)));
}
