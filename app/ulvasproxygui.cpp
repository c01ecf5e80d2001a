/*
 * Ties the main window's fields, buttons and labels to the Controller. Edits in the fields become
 * watch targets for the mount and the focuser, the toggle button starts or stops control, and the
 * Controller's signals come back to the slots that rewrite the labels. The mount's tracking and
 * rate lines share m_state_unknown: while it is set, updates to them are dropped, until a report
 * or a start answered by the server clears it. The Controller has to exist before init_ui runs,
 * and the widget pointers have to be set before its signals are connected.
 */
#include "app/ulvasproxygui.h"

#include "app/abouttab.h"
#include "app/controltab.h"
#include "app/devicepicker.h"
#include "app/focuserstatustext.h"
#include "app/linkstatus.h"
#include "app/look/labelstyle.h"
#include "app/look/nightlook.h"
#include "app/maintabwidget.h"
#include "app/mountstatustext.h"
#include "app/reversalboxes.h"
#include "app/servercheck.h"
#include "app/startupnotice.h"
#include "app/windowfit.h"
#include "common/isroot.h"
#include "common/retireworker.h"
#include "control/controller.h"
#include "control/devicemonitor.h"
#include "control/driverconnector.h"
#include "control/mousecapturethread.h"
#include "input/evdevlibrary.h"
#include "input/mouseaccess.h"
#include "input/mousedetectthread.h"
#include "input/mouselocator.h"
#include "settings/config.h"
#include "settings/preferences.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <limits>

namespace {

// QT_TRANSLATE_NOOP only marks the text for translation and leaves the literal as it is; the
// lookup happens in _restore_detect_button, where tr() gets it at run time.
const char *const DETECT_BUTTON_TEXT =
    QT_TRANSLATE_NOOP("UlvasProxyGUI", "Külső egér kiválasztása");

} // namespace

UlvasProxyGUI::UlvasProxyGUI(QWidget *parent) : QMainWindow(parent)
{
    // The order matters: init_ui connects to the Controller and reads its monitors, and its last
    // step shows mouse_path and mouse_identity, so all of these are set first.
    const StoredSettings settings = load_config();
    m_control = new Controller(settings.device_name, this);
    proxy = &m_control->proxy();
    mouse_path = settings.external_mouse_path;
    mouse_identity = DeviceIdentity::from_text(settings.external_mouse_id);
    init_ui(settings.device_name);
    _show_startup_notice();
    // Once the window is shown: the watch must not hold up its first look.
    QTimer::singleShot(0, this, &UlvasProxyGUI::watch_mount);
}

UlvasProxyGUI::~UlvasProxyGUI()
{
    // The fields lose focus while Qt takes the widgets down, after this part of the window is
    // gone: their editingFinished must no longer reach it.
    for (QLineEdit *field : {txt_host, txt_port, txt_device_name, txt_focuser_name})
        field->disconnect(this);
    // Deleted by hand, not left to QObject's clean-up of children, which would come only after
    // members such as m_link are destroyed.
    delete m_control;
    m_control = nullptr;
    proxy = nullptr;
    // findChildren searches the whole tree, so a detection that was replaced but is still a child
    // is waited for too. The interruption is only a request and the wait has no time limit: a
    // worker has to notice the request for the window to go away.
    for (QThread *worker : findChildren<QThread *>()) {
        worker->requestInterruption();
        worker->wait();
    }
}

void UlvasProxyGUI::init_ui(const QString &device_name)
{
    setWindowTitle(QStringLiteral("Mirvalo"));
    // Smaller where the screen is: the tabs then scroll.
    new WindowFit(this, QSize(480, 640));
    setStyleSheet(NightLook::window_sheet());

    auto *tabs = new MainTabWidget(this);
    setCentralWidget(tabs);
    // Beside the tabs, so that it is there on both.
    btn_night = NightLook::make_switch();
    tabs->setCornerWidget(btn_night, Qt::TopRightCorner);
    // The sheet is fetched again after NightLook::apply, since the one set on the window earlier
    // belongs to the previous look. The choice goes to the preferences file at once, not at exit.
    connect(btn_night, &QPushButton::toggled, this, [this](bool night) {
        NightLook::apply(night);
        setStyleSheet(NightLook::window_sheet());
        Preferences::shared().set_night_mode(night);
        _save_preferences();
    });
    auto *control = new ControlTab(device_name);
    tabs->add_scrolled_tab(control, tr("Vezérlés"));
    tabs->add_scrolled_tab(new AboutTab, tr("Rólunk"));

    // The window keeps its own pointers to the tab's widgets. Those used by _show_mount and
    // _show_focuser must be set before _connect_controller, which calls both.
    txt_host = control->txt_host;
    txt_port = control->txt_port;
    txt_device_name = control->txt_device_name;
    lbl_mouse_hwid = control->lbl_mouse_hwid;
    lbl_direction = control->lbl_direction;
    lbl_tracking = control->lbl_tracking;
    lbl_slew_name = control->lbl_slew_name;
    lbl_link = control->lbl_link;
    // Created before any signal is connected, because update_link and _on_driver_request_sent use
    // m_link without a null check.
    m_link = std::make_unique<LinkStatus>(lbl_link);
    lbl_mount = control->lbl_mount;
    txt_focuser_name = control->txt_focuser_name;
    txt_focuser_name->setText(Preferences::shared().focuser_name());
    lbl_focuser = control->lbl_focuser;
    _connect_controller();
    // editingFinished comes on Enter or loss of focus, so a half-typed name or host is not
    // watched. The check of host and port below hangs on textChanged instead, and so follows each
    // keystroke.
    for (QLineEdit *field : {txt_host, txt_port, txt_device_name})
        connect(field, &QLineEdit::editingFinished, this, &UlvasProxyGUI::watch_mount);
    for (QLineEdit *field : {txt_host, txt_port})
        connect(field, &QLineEdit::textChanged, this, &UlvasProxyGUI::_check_server_fields);
    connect(txt_focuser_name, &QLineEdit::editingFinished, this, &UlvasProxyGUI::watch_focuser);
    btn_detect_mouse = control->btn_detect_mouse;
    btn_toggle = control->btn_toggle;
    btn_connect_mount = control->btn_connect_mount;
    btn_connect_focuser = control->btn_connect_focuser;
    connect(btn_connect_mount, &QPushButton::clicked, this,
            [this] { _connect_driver(btn_connect_mount, m_control->monitor()); });
    connect(btn_connect_focuser, &QPushButton::clicked, this,
            [this] { _connect_driver(btn_connect_focuser, m_control->focuser_monitor()); });
    // The answer to a click on either connect button arrives here; until then that button stays
    // disabled.
    connect(&m_control->drivers(), &DriverConnector::sent, this,
            &UlvasProxyGUI::_on_driver_request_sent);

    connect(btn_detect_mouse, &QPushButton::clicked, this, &UlvasProxyGUI::start_mouse_detection);
    connect(btn_toggle, &QPushButton::clicked, this, &UlvasProxyGUI::toggle_proxy);
    new DevicePicker(txt_host, txt_port, txt_device_name, this);
    auto *reversal =
        new ReversalBoxes(txt_device_name, control->chk_reverse_ns, control->chk_reverse_we, this);
    connect(reversal, &ReversalBoxes::changed, m_control, &Controller::set_reversal);
    connect(reversal, &ReversalBoxes::chosen, this, &UlvasProxyGUI::_save_preferences);
    // The signal reports later changes only, so the Controller is given the boxes' initial state
    // by hand.
    m_control->set_reversal(reversal->reversal());
    new DevicePicker(txt_host, txt_port, txt_focuser_name, this, DevicePicker::Kind::Focusers);
    _update_mouse_label();
}

// Connects the Controller's signals, then draws the mount and focuser lines once, so that they
// have a text before the first report. At that moment the two connect buttons are still null,
// which _show_connect_button allows for.
void UlvasProxyGUI::_connect_controller()
{
    connect(&m_control->monitor(), &DeviceMonitor::changed, this, &UlvasProxyGUI::_show_mount);
    connect(m_control, &Controller::tracking_reported, this, &UlvasProxyGUI::_show_tracking);
    connect(m_control, &Controller::state_changed, this, &UlvasProxyGUI::show_state);
    connect(m_control, &Controller::slew_rate_changed, this, &UlvasProxyGUI::update_slew_rate);
    connect(m_control, &Controller::tracking_changed, this, &UlvasProxyGUI::update_tracking);
    connect(m_control, &Controller::link_status_changed, this, &UlvasProxyGUI::update_link);
    connect(m_control, &Controller::error_signal, this, &UlvasProxyGUI::show_error);
    connect(m_control, &Controller::device_relocated, this, &UlvasProxyGUI::on_mouse_relocated);
    connect(m_control, &Controller::capture_finished, this, &UlvasProxyGUI::_on_capture_finished);
    connect(&m_control->focuser_monitor(), &DeviceMonitor::changed, this,
            &UlvasProxyGUI::_show_focuser);
    // The focuser's line is made of facts that arrive separately: each of these handlers stores
    // its own part in a member and has _show_focuser build the whole line again.
    connect(m_control, &Controller::focuser_step_changed, this, [this](int size, bool by_time) {
        m_focuser_step = size;
        m_focuser_by_time = by_time;
        _show_focuser();
    });
    connect(m_control, &Controller::focuser_step_refused, this, [this](int direction) {
        m_focuser_refused = direction;
        _show_focuser();
    });
    // m_side_buttons is empty until the first such report, which keeps "not known yet" apart from
    // "none found".
    connect(m_control, &Controller::side_buttons_found, this, [this](bool found) {
        m_side_buttons = found;
        _show_focuser();
    });
    _show_mount();
    _show_focuser();
}

// Shows at most one box. The access check runs only with evdev present and without root rights.
// Each box is modal, so the constructor goes on only after it is closed.
void UlvasProxyGUI::_show_startup_notice()
{
    if (!EVDEV_AVAILABLE) {
        QMessageBox::warning(this, tr("evdev hiányzik"), evdev_missing_notice());
    } else if (!is_root()) {
        // Only when no mouse opens: with none plugged in there is no refusal to report.
        const MouseAccess access = MouseAccess::check();
        if (access.denied())
            QMessageBox::information(this, tr("Jogosultsági figyelmeztetés"),
                                     mouse_access_notice(access.reason(), launch_command_line()));
    }
}

bool UlvasProxyGUI::control_running() const
{
    return m_control->running();
}

MouseCaptureThread *UlvasProxyGUI::mouse_thread() const
{
    return m_control->mouse_thread();
}

// Only the branch without a mouse sets a style. With a mouse chosen the label keeps the style it
// had, so a caller that wants another one sets it after this call, as on_mouse_detected does.
void UlvasProxyGUI::_update_mouse_label()
{
    if (!mouse_path.isEmpty()) {
        QString text = tr("Kiválasztott eszköz path:\n") + mouse_path;
        if (mouse_identity && !mouse_identity->name.isEmpty())
            text += QLatin1Char('\n') + mouse_identity->display_name();
        lbl_mouse_hwid->setText(text);
    } else {
        lbl_mouse_hwid->setText(tr("Nincs külső egér kiválasztva!"));
        lbl_mouse_hwid->setStyleSheet(LabelStyle::status(LabelStyle::Tone::Alarm));
    }
}

// Takes a ready text and always uses the non-warning style; show_state picks both from a
// CaptureState.
void UlvasProxyGUI::update_direction(const QString &text)
{
    lbl_direction->setStyleSheet(LabelStyle::direction(false));
    lbl_direction->setText(tr("Irány: ") + text);
}

void UlvasProxyGUI::show_state(CaptureState state, bool reversed)
{
    // A stop that has not reached the server, or a mouse that is gone, is a warning, not a state.
    lbl_direction->setStyleSheet(LabelStyle::direction(is_warning(state)));
    const QString text = state == CaptureState::Ended
                             ? tr("LEÁLLÍTVA")
                             : MouseCaptureThread::state_text(state, reversed);
    lbl_direction->setText(tr("Irány: ") + text);
}

// A rate arriving while the state is unknown is not kept here. When the mount's word is back,
// _show_known_state reads the rate from the monitor's report.
void UlvasProxyGUI::update_slew_rate(const QString &label)
{
    if (m_state_unknown)
        return;
    lbl_slew_name->setText(label);
    lbl_slew_name->setStyleSheet(LabelStyle::slew_rate());
}

// Handles tracking_changed and the result of a start, and first asks whether the mount has
// tracking at all. tracking_reported goes straight to _show_tracking, without that question.
void UlvasProxyGUI::update_tracking(bool state)
{
    if (m_state_unknown)
        return;
    // What the mount cannot do is not shown as done.
    if (m_control->tracking_missing()) {
        lbl_tracking->setText(tr("Követés (Tracking): NINCS A MECHANIKÁN"));
        lbl_tracking->setStyleSheet(LabelStyle::tracking(false));
        return;
    }
    _show_tracking(state);
}

// Repeats the check of m_state_unknown because tracking_reported is connected directly to this
// slot and does not pass through update_tracking.
void UlvasProxyGUI::_show_tracking(bool state)
{
    if (m_state_unknown)
        return;
    lbl_tracking->setText(state ? tr("Követés (Tracking): BEKAPCSOLVA")
                                : tr("Követés (Tracking): KIKAPCSOLVA"));
    lbl_tracking->setStyleSheet(LabelStyle::tracking(state));
}

// The tracking and rate lines and the connect button are brought up to date before the early
// return, so they follow the monitor even while a bad host or port takes over the mount's own
// line.
void UlvasProxyGUI::_show_mount()
{
    const DeviceMonitor &monitor = m_control->monitor();
    const DeviceReport &report = monitor.report();
    _show_known_state();
    _show_connect_button(btn_connect_mount, monitor);
    if (!m_server_problem.isEmpty()) {
        lbl_mount->setText(m_server_problem);
        lbl_mount->setStyleSheet(LabelStyle::status_alarm());
        return;
    }
    lbl_mount->setText(MountStatusText::line(report, monitor.device(), monitor.alarm()));
    lbl_mount->setStyleSheet(MountStatusText::alarming(report, monitor.alarm())
                                 ? LabelStyle::status_alarm()
                                 : LabelStyle::status(LabelStyle::Tone::Info));
}

// The button may be null: the first calls come from _connect_controller, before init_ui has set
// the pointers. Visibility is worked out anew at each report, so the button goes away by itself
// once the driver is connected or the link is lost.
void UlvasProxyGUI::_show_connect_button(QPushButton *button, const DeviceMonitor &monitor)
{
    if (!button)
        return;
    const DeviceReport &report = monitor.report();
    button->setVisible(!monitor.device().isEmpty() &&
                       report.link == DeviceReport::Link::Connected &&
                       report.driver_connected == false);
}

// The disabled button is enabled again in _on_driver_request_sent, which therefore has to follow
// each request, failed ones included.
void UlvasProxyGUI::_connect_driver(QPushButton *button, const DeviceMonitor &monitor)
{
    // Once per click: the driver's answer comes with the device's reports.
    button->setEnabled(false);
    m_control->connect_driver(monitor.target());
}

// The signal does not tell which button asked, so both are enabled. Success leaves the link line
// alone; an error is shown there with the server of the request, which need not be the one now in
// the fields.
void UlvasProxyGUI::_on_driver_request_sent(const DeviceTarget &target, const QString &error)
{
    btn_connect_mount->setEnabled(true);
    btn_connect_focuser->setEnabled(true);
    if (!error.isEmpty())
        m_link->show_command(false, error, target.server_text());
}

// Both fields are marked, but the mount's line has room for one problem and the host's goes first:
// with both wrong, the port's is told on its field alone. The watch itself is not touched here; it
// changes when editing finishes.
void UlvasProxyGUI::_check_server_fields()
{
    const QString host = ServerCheck::host_problem(txt_host->text());
    const QString port = ServerCheck::port_problem(txt_port->text());
    ServerCheck::mark(txt_host, host);
    ServerCheck::mark(txt_port, port);
    m_server_problem = host.isEmpty() ? port : host;
    _show_mount();
}

// m_start_answered holds back "unknown" only for the first connecting phase after a start. While
// the link is Connecting it stays true and the labels keep the start's answer. The first other
// link state clears it, and since it is only ever ANDed here, a later Connecting cannot set it
// again: a lost link then shows as unknown. Only _start_control sets it anew.
void UlvasProxyGUI::_show_known_state()
{
    const DeviceMonitor &monitor = m_control->monitor();
    // A watch still connecting to the target control started on has nothing to add yet.
    const bool connecting = monitor.report().link == DeviceReport::Link::Connecting;
    m_start_answered = m_start_answered && connecting;
    if (monitor.state_unknown() && !m_start_answered) {
        m_state_unknown = true;
        lbl_tracking->setText(tr("Követés (Tracking): ISMERETLEN"));
        lbl_tracking->setStyleSheet(LabelStyle::unknown());
        lbl_slew_name->setText(tr("ismeretlen"));
        lbl_slew_name->setStyleSheet(LabelStyle::unknown());
        return;
    }
    // The state was known before this report too, so the labels are already being kept by the
    // update slots.
    if (!m_state_unknown)
        return;
    // Back: what the mount has said so far; the rest follows with its reports.
    m_state_unknown = false;
    // The flag had to be cleared first, or both calls below would return without effect. A value
    // missing from the report leaves its label saying unknown until a later update brings it.
    const DeviceReport &report = monitor.report();
    if (report.tracking)
        update_tracking(*report.tracking);
    if (report.rate_index >= 0)
        update_slew_rate(report.rate_labels.value(report.rate_index));
}

// Uses the name in the field, not the monitor's device, so the line speaks of what the user sees.
// The Context is filled by position: its values must stay in the order of the struct's members.
void UlvasProxyGUI::_show_focuser()
{
    const DeviceMonitor &monitor = m_control->focuser_monitor();
    const FocuserStatusText::Context context{txt_focuser_name->text().trimmed(),
                                             monitor.alarm(),
                                             m_focuser_step,
                                             m_focuser_by_time,
                                             m_side_buttons,
                                             m_focuser_refused};
    lbl_focuser->setText(FocuserStatusText::line(monitor.report(), context));
    lbl_focuser->setStyleSheet(FocuserStatusText::alarming(monitor.report(), context)
                                   ? LabelStyle::status_alarm()
                                   : LabelStyle::status(LabelStyle::Tone::Info));
    _show_connect_button(btn_connect_focuser, monitor);
}

// The focuser is handled before the checks of the mount, so an empty mount name stops only the
// mount's watch. The port is read out only after the test that it has a value.
void UlvasProxyGUI::watch_mount()
{
    // Host and port are the focuser's too.
    watch_focuser();
    const std::optional<quint16> port = ServerCheck::port(txt_port->text());
    const QString device = txt_device_name->text().trimmed();
    // Nothing is tried with a host or port that cannot be one; the field says why.
    if (!m_server_problem.isEmpty() || !port || device.isEmpty())
        return m_control->stop_watching();
    m_control->watch({txt_host->text().trimmed(), *port, device});
}

// setText does not emit editingFinished, so this call starts no watch: the name takes effect at
// the next watch_focuser. m_run_focuser is what tells that slot not to save the name.
void UlvasProxyGUI::use_focuser_for_this_run(const QString &name)
{
    m_run_focuser = name;
    txt_focuser_name->setText(name);
}

// Saves the name only if it differs from both the stored one and the one given for this run. With
// "A" stored and "B" given for the run, "B" is watched but not saved; typing "C" saves "C". Saving
// comes before the port check, so a name is remembered even while the server fields are wrong, and
// an emptied field is remembered as empty.
void UlvasProxyGUI::watch_focuser()
{
    const QString focuser = txt_focuser_name->text().trimmed();
    if (focuser != Preferences::shared().focuser_name() && focuser != m_run_focuser) {
        Preferences::shared().set_focuser_name(focuser);
        _save_preferences();
    }
    const std::optional<quint16> port = ServerCheck::port(txt_port->text());
    // With a bad host or port the Controller gets port -1 and an empty name in place of a focuser.
    // The conditions also keep an empty port from being dereferenced.
    const bool server = m_server_problem.isEmpty() && port;
    m_control->watch_focuser(
        {txt_host->text().trimmed(), server ? *port : -1, server ? focuser : QString()});
    _show_focuser();
}

void UlvasProxyGUI::update_link(bool ok, const QString &detail)
{
    m_link->show_command(ok, detail, m_control->server_text());
}

// The server and device come from the Controller's target, not from the fields, so the target must
// be set before the discovery is shown.
void UlvasProxyGUI::show_discovery(const RateDiscovery &discovery)
{
    m_link->show_discovery(discovery, m_control->server_text(), m_control->target().device);
}

// Decides by the worker's thread, not by the button's text. After a stop that timed out the button
// offers a start, yet a click stops again as long as the thread runs. Esc and show_error come
// through here too.
void UlvasProxyGUI::toggle_proxy()
{
    if (control_running())
        _stop_control();
    else
        _start_control();
}

void UlvasProxyGUI::_stop_control()
{
    // A worker still inside a slow mount command keeps running past the wait; the window looks
    // stopped all the same, and the next click stops again until the worker has ended.
    m_control->stop();
    _show_stopped_look();
}

// Each check that fails tells the user and returns with the window still in its stopped look. Only
// after the last check does the Controller start and the window change.
void UlvasProxyGUI::_start_control()
{
    if (!EVDEV_AVAILABLE) {
        QMessageBox::warning(this, tr("Hiba"), tr("Az 'evdev' könyvtár nem érhető el!"));
        return;
    }
    if (mouse_path.isEmpty()) {
        QMessageBox::warning(this, tr("Nincs egér kiválasztva"),
                             tr("Előbb válaszd ki a 'Külső egér kiválasztása' "
                                "gombbal, melyik egeret szeretnéd a távcső "
                                "vezérlésére fenntartani!"));
        return;
    }
    const QString device_name = txt_device_name->text().trimmed();
    if (device_name.isEmpty()) {
        QMessageBox::warning(this, tr("Figyelem"),
                             tr("Kérlek adj meg egy érvényes INDI mechanika nevet!"));
        return;
    }
    _save_settings(device_name);
    const std::optional<qint64> port = _parse_port(txt_port->text());
    // Set before the port is judged: with "abc" as port the target takes the new host and device
    // but keeps its earlier port, and the start ends at the warning below. A number such as 70000
    // passes here, although it is no valid port, and is left for the discovery to fail on.
    m_control->set_target(
        {txt_host->text().trimmed(), port.value_or(m_control->target().port), device_name});
    if (!port) {
        QMessageBox::warning(this, tr("Figyelem"), tr("Érvénytelen Port szám!"));
        return;
    }
    // The side buttons step the focuser of the fields as they are now.
    watch_focuser();
    // The window cannot answer while a discovery runs (up to about five seconds).
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Blocks until the discovery is over and returns its result with the rate label and tracking
    // state to show. Override cursors are stacked by Qt, so the one set above needs exactly one
    // restore.
    const ControlStart start = m_control->start(mouse_path, mouse_identity);
    QApplication::restoreOverrideCursor();
    show_discovery(start.discovery);
    // The device's own answer at the start is its word, until the watch says otherwise.
    if (start.discovery.source == RateDiscovery::Source::Server) {
        // Cleared before the two updates below, which would otherwise be dropped. If the answer
        // did not come from the server, the flag stays as it was, and lines that say unknown go on
        // saying so.
        m_state_unknown = false;
        m_start_answered = true;
    }
    update_slew_rate(start.rate_label);
    // The discovery read the mount's own tracking state, when it could.
    update_tracking(start.tracking);
    _show_running_look();
}

void UlvasProxyGUI::_show_running_look()
{
    btn_toggle->setText(tr("Vezérlés Leállítása (Nyomj ESC-et!)"));
    _set_fields_enabled(false);
}

// The fields are unlocked before the state is shown, whether or not the worker's thread has ended.
// rest_state gives the label the outcome of the stop.
void UlvasProxyGUI::_show_stopped_look()
{
    btn_toggle->setText(tr("Vezérlés Indítása"));
    _set_fields_enabled(true);
    // "LEÁLLÍTVA", unless a stop has not reached the server.
    show_state(m_control->rest_state());
}

// The focuser's field is not among these, so the focuser can be changed while control runs. The
// enabled state of txt_host has a second use: _on_capture_finished reads it to tell whether the
// window has its stopped look.
void UlvasProxyGUI::_set_fields_enabled(bool enabled)
{
    btn_detect_mouse->setEnabled(enabled);
    txt_device_name->setEnabled(enabled);
    txt_host->setEnabled(enabled);
    txt_port->setEnabled(enabled);
}

// Saves the device name and the mouse, not the host or port. A mouse without an identity is saved
// with an empty id. A failure is only reported: the caller carries on, so control can start with
// settings that were not saved.
void UlvasProxyGUI::_save_settings(const QString &device_name)
{
    const QString mouse_id = mouse_identity ? mouse_identity->to_text() : QString();
    if (save_config(device_name, mouse_path, mouse_id))
        return;
    QMessageBox::warning(this, tr("Figyelem"),
                         tr("A beállításokat nem sikerült elmenteni a config.ini "
                            "fájlba!\nEllenőrizd, hogy a munkakönyvtár írható-e."));
}

// The two outcomes are independent: a damaged file may have been moved aside whether or not the
// new one was then written, so both boxes can appear one after the other.
void UlvasProxyGUI::_save_preferences()
{
    const Preferences::SaveResult result = Preferences::shared().save();
    if (!result.moved_aside.isEmpty())
        QMessageBox::warning(this, tr("Figyelem"),
                             tr("A beállításfájl sérült volt, ezért nem írtam felül: félretettem "
                                "ide:\n%1")
                                 .arg(QDir::toNativeSeparators(result.moved_aside)));
    if (result.saved)
        return;
    QMessageBox::warning(this, tr("Figyelem"),
                         tr("A beállításokat nem sikerült elmenteni a beállításfájlba; a korábbi "
                            "maradt meg.\nEllenőrizd, hogy a mappája írható-e."));
}

// Empty means "not a whole number"; the range of a port is not checked. " +7624 " gives 7624 and
// "70000" gives 70000, while "7624x" and an empty field give nothing. Twenty nines do not fit 64
// bits and give the largest qint64, or the smallest with a minus sign in front.
std::optional<qint64> UlvasProxyGUI::_parse_port(const QString &text)
{
    static const QRegularExpression whole_number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!whole_number.match(trimmed).hasMatch())
        return std::nullopt;
    bool fits = false;
    const qint64 port = trimmed.toLongLong(&fits);
    if (fits)
        return port;
    // Too long for any integer type: out of range like any other bad port, the discovery and
    // every command then fail on their own.
    return trimmed.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                : std::numeric_limits<qint64>::max();
}

// The modal box runs its own event loop, so the worker can finish while it is open. That is why
// control_running is asked only afterwards. Both branches end in the stopped look.
void UlvasProxyGUI::show_error(const QString &message)
{
    QMessageBox::critical(this, tr("Hiba"), message);
    // The failed worker has usually ended by now; either way control is over.
    if (control_running())
        toggle_proxy();
    else
        _show_stopped_look();
}

// Esc only ever stops: without running control it does nothing here, and never starts. The event
// goes on to QMainWindow in either case.
void UlvasProxyGUI::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && control_running())
        toggle_proxy();
    QMainWindow::keyPressEvent(event);
}

void UlvasProxyGUI::closeEvent(QCloseEvent *event)
{
    // Control is ended first. Then the detections, replaced ones included, are asked to stop, and
    // only the current one is waited for, at most one second, so that closing stays quick. The
    // destructor waits for whatever is left.
    m_control->finish();
    for (MouseDetectThread *detection : findChildren<MouseDetectThread *>())
        detection->requestInterruption();
    if (detect_thread && detect_thread->isRunning())
        detect_thread->wait(1000);
    event->accept();
}

// Refused while control runs. Otherwise the button is locked until one of the three outcomes, a
// click, a timeout or an error, restores it.
void UlvasProxyGUI::start_mouse_detection()
{
    if (!EVDEV_AVAILABLE) {
        QMessageBox::warning(this, tr("Hiba"), tr("Az 'evdev' könyvtár nincs telepítve!"));
        return;
    }
    if (control_running()) {
        QMessageBox::information(this, tr("Vezérlés fut"),
                                 tr("Állítsd le a vezérlést (ESC), mielőtt új egeret "
                                    "választanál ki!"));
        return;
    }
    btn_detect_mouse->setEnabled(false);
    btn_detect_mouse->setText(tr("Kattints a kívánt egérrel... (15 mp)"));

    // An earlier detection may still wait (control ran meanwhile): the new one replaces it with a
    // fresh time limit, and nothing from the old one counts any more.
    retire_worker(detect_thread);
    // The limit of 15 is also written into the button's text above; the two have to be changed
    // together.
    auto *worker = new MouseDetectThread(15, this);
    detect_thread = worker;
    // A signal from a replaced worker can still be waiting in the event queue. Each handler
    // therefore compares its own worker with detect_thread, which already points to the new one,
    // and ignores the old.
    connect(worker, &MouseDetectThread::detected, this, [this, worker](const QString &path) {
        if (worker == detect_thread)
            on_mouse_detected(path);
    });
    connect(worker, &MouseDetectThread::timed_out, this, [this, worker] {
        if (worker == detect_thread)
            on_mouse_detect_timeout();
    });
    connect(worker, &MouseDetectThread::error_signal, this, [this, worker](const QString &message) {
        if (worker == detect_thread)
            on_mouse_detect_error(message);
    });
    worker->start();
}

// The identity is read before the label is drawn, as the label shows its name, and the style is
// set after, since _update_mouse_label leaves it alone here. The device name saved is that of the
// Controller's target: one typed into the field but not yet started with is not saved by this.
void UlvasProxyGUI::on_mouse_detected(const QString &device_path)
{
    mouse_path = device_path;
    mouse_identity = MouseLocator::identify(device_path);
    _update_mouse_label();
    lbl_mouse_hwid->setStyleSheet(LabelStyle::status(LabelStyle::Tone::Good));
    _save_settings(m_control->target().device);
    _restore_detect_button();
    QMessageBox::information(this, tr("Siker"), tr("Egér kiválasztva:\n") + device_path);
}

// The same mouse under another node, say event7 where it was event5: the path changes and is
// saved, while mouse_identity stays, being what the mouse is recognised by.
void UlvasProxyGUI::on_mouse_relocated(const QString &device_path)
{
    mouse_path = device_path;
    _update_mouse_label();
    _save_settings(m_control->target().device);
}

void UlvasProxyGUI::on_mouse_detect_timeout()
{
    // Restored before the box opens, as the box holds this slot until it is closed.
    _restore_detect_button();
    QMessageBox::warning(this, tr("Időtúllépés"), tr("Nem érkezett kattintás. Próbáld újra!"));
}

void UlvasProxyGUI::on_mouse_detect_error(const QString &message)
{
    _restore_detect_button();
    QMessageBox::critical(this, tr("Hiba"), message);
}

// Undoes both changes of start_mouse_detection, the lock and the prompt.
void UlvasProxyGUI::_restore_detect_button()
{
    btn_detect_mouse->setEnabled(true);
    btn_detect_mouse->setText(tr(DETECT_BUTTON_TEXT));
}

// Enabled fields mean that the stopped look is already shown, so only the state line may need
// correcting. With the fields still locked nothing is done here; show_error and _stop_control
// bring on the stopped look themselves.
void UlvasProxyGUI::_on_capture_finished()
{
    // Stopped by the button or Esc: the label says whether the last stop got through after all.
    const bool stopped_look = txt_host->isEnabled();
    if (stopped_look)
        show_state(m_control->rest_state());
}
