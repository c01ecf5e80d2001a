/*
 * Drives one mount with one mouse and tells on the console what happens. Two things are followed
 * side by side: the mouse, with m_mouse empty while one is looked for and set while it controls,
 * and the mount, with m_mount_ready true while its motion is defined. Control starts as soon as
 * there is a mouse, even if the mount is not ready yet. start() sets the watches and the search
 * going; after that, signals of the controller, its monitor and the detection worker, node changes
 * and timers move things on. Once m_finishing is set, neither detection nor control starts again.
 */
#include "headless/headlessrun.h"

#include "common/retireworker.h"
#include "control/capturestate.h"
#include "control/controller.h"
#include "control/devicemonitor.h"
#include "control/mousecapturethread.h"
#include "headless/consoletext.h"
#include "input/evdevdevice.h"
#include "input/evdevlibrary.h"
#include "input/inputnodewatch.h"
#include "input/mousedetectthread.h"
#include "input/mouselocator.h"
#include "settings/config.h"
#include "settings/preferences.h"
#include "watch/devicereport.h"

#include <QSocketNotifier>
#include <QTimer>

namespace {

// A detection ends after this long without a click and starts again; its nodes are renewed
// whenever one appears anyway.
constexpr int DETECT_SECONDS = 600;
// A detection that failed (no mouse, no access) is tried again after this long, or at once when
// a node appears or changes.
constexpr int DETECT_RETRY_MS = 5000;
// After control ended on its own (the mouse could not be held), before a mouse is looked for again.
constexpr int RECLAIM_MS = 2000;

// A mouse with a known name reads "name (path)"; without an identity, or with an empty name, the
// path stands alone.
QString mouse_text(const MouseMemory::Mouse &mouse)
{
    const QString name = mouse.identity ? mouse.identity->display_name() : QString();
    return name.isEmpty() ? mouse.path : QStringLiteral("%1 (%2)").arg(name, mouse.path);
}

} // namespace

HeadlessRun::HeadlessRun(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_memory(options.state_folder)
{
    // Comes before the controller is made, which takes the device name this fills in.
    _load_settings();
    m_control = new Controller(m_target.device, this);
    // Until the mount shows itself, a press moves nothing.
    m_control->set_mount_ready(false);
    connect(&m_control->monitor(), &DeviceMonitor::changed, this, &HeadlessRun::_follow_mount);
    connect(&m_control->monitor(), &DeviceMonitor::slew_rate_reported, this,
            [this](int, const QString &label) { _say_rate(label); });
    connect(&m_control->monitor(), &DeviceMonitor::tracking_reported, this,
            &HeadlessRun::_say_tracking);
    connect(m_control, &Controller::mount_command_refused, this, &HeadlessRun::_say_refused);
    connect(m_control, &Controller::capture_finished, this, &HeadlessRun::_on_capture_finished);
    connect(m_control, &Controller::state_changed, this,
            [this](CaptureState state) { _on_state(int(state)); });
    connect(m_control, &Controller::device_relocated, this, &HeadlessRun::_on_relocated);
    connect(m_control, &Controller::error_signal, this,
            [](const QString &message) { ConsoleText::say(message); });
}

QString HeadlessRun::last_resort_text()
{
    return tr("Vészleállítás: STOP elküldve minden mechanikának, amelyet mozgathattunk.");
}

QString HeadlessRun::evdev_missing_text()
{
    return tr("Az 'evdev' könyvtár nem érhető el: telepítsd a(z) %1 csomagot! Egér nélkül nincs "
              "mit vezérelni.")
        .arg(EvdevLibrary::package_name());
}

QString HeadlessRun::ending_text(int signal_number)
{
    return tr("Leállás (%1. jel): a mechanikát és a fókuszálót megállítom.").arg(signal_number);
}

HeadlessRun::~HeadlessRun()
{
    // Set first, so that a capture_finished arriving while the controller is taken down does not
    // start a new search.
    m_finishing = true;
    _stop_detection();
    // Deleted here and not left to the QObject parent, which would do it only after the members
    // that the connected slots use are gone.
    delete m_control;
    m_control = nullptr;
}

void HeadlessRun::_load_settings()
{
    // The folder has to be set before load_config() reads from it.
    set_config_folder(m_options.settings_folder);
    const StoredSettings settings = load_config();
    // Host and port come from the options and only the device name from the settings, so a reload
    // can change nothing else in the target.
    m_target = {m_options.host, m_options.port, settings.device_name.trimmed()};
    m_focuser = Preferences::shared().focuser_name().trimmed();
}

void HeadlessRun::start()
{
    _say_start();
    // Forgetting comes before _claim_mouse(), which would otherwise take the remembered mouse
    // again at once. A failure is only told, and the start goes on.
    if (m_options.forget_mouse) {
        if (m_memory.forget())
            ConsoleText::say(
                tr("A megjegyzett egeret elfelejtettem (%1).").arg(m_memory.file_path()));
        else
            ConsoleText::say(
                tr("A megjegyzett egeret nem sikerült törölni: %1").arg(m_memory.file_path()));
    }
    // The mount is watched before any mouse is found, so its state can be known and told while the
    // search still runs.
    m_control->set_target(m_target);
    m_control->watch(m_target);
    m_control->watch_focuser({m_target.host, m_target.port, m_focuser});
    _claim_mouse();
}

void HeadlessRun::_say_start() const
{
    ConsoleText::say(tr("Mirvalo képernyő nélkül: szerver %1, mechanika '%2', fókuszáló '%3'; "
                        "beállítások: %4, állapot: %5")
                         .arg(m_target.server_text(), m_target.device, m_focuser,
                              m_options.settings_folder, m_options.state_folder));
}

void HeadlessRun::reload_settings()
{
    // Ending: nothing may start again.
    if (m_finishing)
        return;
    const DeviceTarget before = m_target;
    _load_settings();
    ConsoleText::say(tr("Beállítások újraolvasva: mechanika '%1', fókuszáló '%2'.")
                         .arg(m_target.device, m_focuser));
    // Reversal and focuser are handed over even when the mount stays the same, as they may have
    // changed on their own in the files.
    m_control->set_reversal(Preferences::shared().reversal(m_target.device));
    m_control->watch_focuser({m_target.host, m_target.port, m_focuser});
    if (m_target == before)
        return;
    // Another mount: nothing moves until it has shown itself.
    m_mount_ready = false;
    m_mount_missing.clear();
    m_control->set_mount_ready(false);
    // _start_control() passes m_mount_ready on to the controller, so it had to be cleared before
    // this call.
    if (m_mouse)
        return _restart_control();
    m_control->set_target(m_target);
    m_control->watch(m_target);
}

void HeadlessRun::finish()
{
    // Set before the controller is stopped: _on_capture_finished() then returns at once and does
    // not take the end for a lost mouse.
    m_finishing = true;
    _stop_detection();
    _watch_nodes(false);
    m_control->finish();
    // Asked after finish(), so that a STOP that did not get through while ending is told as well.
    if (m_control->rest_state() == CaptureState::StopUndelivered)
        ConsoleText::say(MouseCaptureThread::stop_undelivered_text());
    ConsoleText::say(tr("Vezérlés vége."));
}

// ---- The mouse

void HeadlessRun::_claim_mouse()
{
    // Called by start() and by the RECLAIM_MS timer, which may fire after finish() has begun.
    if (m_finishing || m_mouse)
        return;
    // The watch is on before the remembered mouse is looked for, so one plugged in between the
    // look and the detection still shows up as a change.
    _watch_nodes(true);
    if (_take_remembered())
        return;
    if (m_memory.load())
        ConsoleText::say(tr("A megjegyzett egér nincs csatlakoztatva: várok rá, vagy kattints egy "
                            "másik egérrel, és az lesz a vezérlő."));
    else
        ConsoleText::say(tr("Nincs megjegyzett egér: kattints azzal az egérrel, amelyikkel a "
                            "távcsövet vezérelnéd."));
    _start_detection();
}

// The remembered mouse, when it is plugged in; nothing that is not a mouse is ever taken.
bool HeadlessRun::_take_remembered()
{
    const std::optional<MouseMemory::Mouse> remembered = m_memory.load();
    if (!remembered)
        return false;
    EvdevDevice device;
    MouseLocator locator(remembered->path, remembered->identity);
    // Zero means opened. Any other result counts as not plugged in, and the caller goes on to
    // detection.
    if (locator.open(device) != 0)
        return false;
    // The path is that of the device just opened, not the remembered one, so if the mouse was
    // found under another node, _use_mouse() saves the new path.
    MouseMemory::Mouse mouse{device.path(), remembered->identity};
    // Opened only to see that the mouse is there; the controller gets the path and identity, not
    // this handle.
    device.close();
    ConsoleText::say(tr("A megjegyzett egér megvan: %1").arg(mouse_text(mouse)));
    _use_mouse(mouse);
    return true;
}

// Ends the search, by detection and by nodes, before control starts. If the mouse cannot be saved,
// it still controls in this run; only the memory file stays as it was.
void HeadlessRun::_use_mouse(const MouseMemory::Mouse &mouse)
{
    _stop_detection();
    _watch_nodes(false);
    m_mouse = mouse;
    if (!m_memory.save(mouse))
        ConsoleText::say(
            tr("Az egeret nem sikerült megjegyezni ide: %1").arg(m_memory.file_path()));
    _start_control();
}

void HeadlessRun::_watch_nodes(bool on)
{
    if (!on) {
        delete m_nodes_notifier;
        m_nodes_notifier = nullptr;
        m_nodes.reset();
        return;
    }
    if (m_nodes)
        return;
    m_nodes = std::make_unique<InputNodeWatch>();
    // Without a working watch the search still goes on, as a failed detection is tried again by
    // its own timer.
    if (m_nodes->error() < 0)
        return;
    m_nodes_notifier = new QSocketNotifier(m_nodes->fd(), QSocketNotifier::Read, this);
    connect(m_nodes_notifier, &QSocketNotifier::activated, this, &HeadlessRun::_on_nodes_changed);
}

// A node appeared or changed its access: the remembered mouse back, or a new mouse to watch.
void HeadlessRun::_on_nodes_changed()
{
    // take_changes() runs before m_mouse is tested, so pending changes are taken even when there
    // is nothing to do with them.
    if (!m_nodes || m_nodes->take_changes().isEmpty() || m_mouse)
        return;
    if (!_take_remembered())
        _start_detection();
}

// Replaces a detection that still runs, so that the new worker sees the nodes as they are now.
// First start, timeout, retry and node change all come through here.
void HeadlessRun::_start_detection()
{
    if (m_finishing || m_mouse)
        return;
    retire_worker(m_detect);
    auto *worker = new MouseDetectThread(DETECT_SECONDS, this);
    m_detect = worker;
    // The worker is a thread, so a signal of it may still be delivered after it was retired. Each
    // handler compares it with m_detect: a replaced worker, or any worker once m_detect is null,
    // is ignored.
    connect(worker, &MouseDetectThread::detected, this, [this, worker](const QString &path) {
        if (worker == m_detect)
            _on_detected(path);
    });
    connect(worker, &MouseDetectThread::timed_out, this, [this, worker] {
        if (worker == m_detect)
            _start_detection();
    });
    connect(worker, &MouseDetectThread::error_signal, this, [this, worker](const QString &message) {
        if (worker == m_detect)
            _on_detection_failed(message);
    });
    worker->start();
}

void HeadlessRun::_on_detected(const QString &path)
{
    // Cleared so that the same failure is said again if it comes up in a later search.
    m_detect_error.clear();
    const MouseMemory::Mouse mouse{path, MouseLocator::identify(path)};
    ConsoleText::say(tr("Egér lefoglalva: %1").arg(mouse_text(mouse)));
    _use_mouse(mouse);
}

void HeadlessRun::_on_detection_failed(const QString &message)
{
    // Said once until it changes: no mouse plugged in may last all night.
    if (message != m_detect_error)
        ConsoleText::say(message);
    m_detect_error = message;
    QTimer::singleShot(DETECT_RETRY_MS, this, [this] {
        // Much may have happened during the wait. If a node change after 3 seconds started a new
        // worker, the timer finds it still running at 5 seconds and leaves it alone; after
        // _stop_detection() m_detect is null and nothing starts.
        if (!m_mouse && !m_finishing && m_detect && m_detect->isFinished())
            _start_detection();
    });
}

void HeadlessRun::_stop_detection()
{
    if (!m_detect)
        return;
    retire_worker(m_detect);
    // Null from here on, which also makes the handlers drop signals of the retired worker that are
    // still on their way.
    m_detect = nullptr;
}

// ---- Control

void HeadlessRun::_start_control()
{
    if (m_finishing || !m_mouse)
        return;
    // Target, reversal and readiness are set before start(), so the first press already finds
    // those of the current mount.
    m_control->set_target(m_target);
    m_control->set_reversal(Preferences::shared().reversal(m_target.device));
    m_control->set_mount_ready(m_mount_ready);
    // The rates come from the watch once the mount has defined them; until then presses are
    // refused, and the next definition starts control again.
    m_control->start(m_mouse->path, m_mouse->identity, false);
}

void HeadlessRun::_restart_control()
{
    if (m_control->running()) {
        // Set before stop(), so that a capture_finished it brings is read as a restart and not as
        // a lost mouse.
        m_restart_pending = true;
        m_control->stop();
        // A worker still inside a slow command starts the next one when it ends.
        if (m_control->running())
            return;
        // Control ended within stop() and is started below; a flag left set would make a later,
        // unasked end look like a restart.
        m_restart_pending = false;
    }
    _start_control();
}

void HeadlessRun::_on_capture_finished()
{
    if (m_finishing)
        return;
    // An end that _restart_control() asked for: the mouse is kept, and control starts with the
    // target as it is now.
    if (m_restart_pending) {
        m_restart_pending = false;
        return _start_control();
    }
    // The mouse could not be held (its error is said): look for it again in a moment.
    ConsoleText::say(tr("Az egér vezérlése leállt; újra keresem."));
    // Emptied before the timer is set, as _claim_mouse() does nothing while there is a mouse.
    m_mouse.reset();
    // Drops the last state: a MouseGone left here would make the first state of the next control
    // read as the mouse coming back.
    m_state = -1;
    QTimer::singleShot(RECLAIM_MS, this, &HeadlessRun::_claim_mouse);
}

void HeadlessRun::_on_state(int state)
{
    const int before = m_state;
    m_state = state;
    // A state reported twice in a row is said once.
    if (state == before)
        return;
    switch (CaptureState(state)) {
    case CaptureState::MouseGone:
    case CaptureState::StopPending:
    case CaptureState::StopUndelivered:
        return ConsoleText::say(MouseCaptureThread::state_text(CaptureState(state)));
    default:
        break;
    }
    // Only the step just before counts. MouseGone, StopPending, Stopped ends with the line about
    // the STOP, and the return of the mouse is not said on the way.
    if (before == int(CaptureState::MouseGone) && m_mouse)
        ConsoleText::say(tr("Az egér visszajött: %1").arg(mouse_text(*m_mouse)));
    else if (before == int(CaptureState::StopPending) && state == int(CaptureState::Stopped))
        ConsoleText::say(tr("A STOP célba ért."));
}

void HeadlessRun::_on_relocated(const QString &path)
{
    if (!m_mouse)
        return;
    // Kept here as well as in the file, since a restart of control begins from m_mouse.
    m_mouse->path = path;
    if (!m_memory.save(*m_mouse))
        ConsoleText::say(
            tr("Az egeret nem sikerült megjegyezni ide: %1").arg(m_memory.file_path()));
}

// ---- The mount

void HeadlessRun::_follow_mount()
{
    // The whole report is gone through on every change, whatever changed; the three steps compare
    // it with what they said last, so nothing is repeated.
    const DeviceReport &report = m_control->monitor().report();
    _follow_server(report);
    _follow_definition(report);
    _say_alarm();
}

void HeadlessRun::_follow_server(const DeviceReport &report)
{
    // Only Connected and Lost change m_server_up. A link that goes from Lost through some other
    // value back to Lost is told once.
    if (report.link == DeviceReport::Link::Connected && m_server_up != true) {
        m_server_up = true;
        ConsoleText::say(tr("INDI szerver elérhető (%1).").arg(m_target.server_text()));
    } else if (report.link == DeviceReport::Link::Lost && m_server_up != false) {
        m_server_up = false;
        ConsoleText::say(tr("INDI szerver nem elérhető (%1): %2; újrapróbálom.")
                             .arg(m_target.server_text(), report.link_error));
    }
}

void HeadlessRun::_follow_definition(const DeviceReport &report)
{
    // Ready once settled; ready still while its definitions stay, whatever redefines them.
    const bool ready = m_mount_ready ? report.motion_defined() : report.motion_ready();
    if (ready && !m_mount_ready) {
        m_mount_ready = true;
        m_mount_missing.clear();
        // Rates and tracking as just defined (a restarted server's may differ from before),
        // taken over with the mouse held: a press now is not lost to a new grab. Said once a
        // press would move it.
        m_control->take_watched_definitions();
        m_control->set_mount_ready(true);
        _say_defined(report);
        return;
    }
    if (ready)
        return;
    // Presses are switched off as soon as the definitions go, even when the checks below then say
    // nothing about the reason.
    if (m_mount_ready) {
        m_mount_ready = false;
        m_control->set_mount_ready(false);
    }
    // Only what a settled server says: while it is away, its line has said so.
    if (report.link != DeviceReport::Link::Connected || !report.settled)
        return;
    const QString reason = _mount_missing_reason(report);
    // Said again only when the reason changes, as from a missing device to an unconnected driver.
    // Becoming ready clears the text, so the same reason is told anew after a later loss.
    if (reason != m_mount_missing)
        ConsoleText::say(reason);
    m_mount_missing = reason;
}

// Goes from the outermost cause inwards: device, driver, motion. A driver whose connection is not
// known counts as not connected.
QString HeadlessRun::_mount_missing_reason(const DeviceReport &report) const
{
    if (!report.device_known)
        return tr("A(z) '%1' mechanika nincs a szerveren (%2); várok rá.")
            .arg(m_target.device, m_target.server_text());
    if (!report.driver_connected.value_or(false))
        return tr("A(z) '%1' eszköz meghajtója nincs csatlakoztatva; várok rá.")
            .arg(m_target.device);
    return tr("A(z) '%1' eszköznek nincs kézi mozgatása (TELESCOPE_MOTION_NS/WE).")
        .arg(m_target.device);
}

void HeadlessRun::_say_defined(const DeviceReport &report)
{
    // value() gives an empty text for an index outside the list, which is shown as "-".
    const QString rate = report.rate_labels.value(report.rate_index);
    // Three cases: no tracking property at all, on, and off.
    const QString tracking = !report.tracking   ? tr("nincs a mechanikán")
                             : *report.tracking ? tr("BEKAPCSOLVA")
                                                : tr("KIKAPCSOLVA");
    ConsoleText::say(tr("A(z) '%1' mechanika megvan: slew rate-ek: %2; most: %3; követés: %4.")
                         .arg(m_target.device, report.rate_labels.join(QStringLiteral(", ")),
                              rate.isEmpty() ? QStringLiteral("-") : rate, tracking));
    // Remembered so that a report of the same rate or tracking after this line is not said a
    // second time.
    m_rate_said = rate;
    m_tracking_said = report.tracking;
}

// Until the mount is defined its line tells the rate and tracking.
void HeadlessRun::_say_rate(const QString &label)
{
    if (!m_mount_ready || label == m_rate_said)
        return;
    m_rate_said = label;
    ConsoleText::say(tr("Slew rate: %1 (a mechanika szerint).").arg(label));
}

void HeadlessRun::_say_tracking(bool on)
{
    // While m_tracking_said is empty it equals neither on nor off, so the first state of a mount
    // that had no tracking before is said.
    if (!m_mount_ready || m_tracking_said == on)
        return;
    m_tracking_said = on;
    ConsoleText::say(on ? tr("Követés (Tracking): BEKAPCSOLVA (a mechanika szerint).")
                        : tr("Követés (Tracking): KIKAPCSOLVA (a mechanika szerint)."));
}

void HeadlessRun::_say_refused()
{
    ConsoleText::say(tr("Nem mozdítok: a(z) '%1' mechanika nincs meg a szerveren (%2), a "
                        "gombnyomás elveszett.")
                         .arg(m_target.device, m_target.server_text()));
}

void HeadlessRun::_say_alarm()
{
    const QString &alarm = m_control->monitor().alarm();
    if (alarm == m_alarm_said)
        return;
    // An alarm that ends is stored as an empty text without a line, so the same alarm is said
    // again when it returns.
    m_alarm_said = alarm;
    if (!alarm.isEmpty())
        ConsoleText::say(alarm);
}
