#include "app/ulvasproxygui.h"

#include "app/abouttab.h"
#include "settings/config.h"
#include "app/controltab.h"
#include "app/devicepicker.h"
#include "input/evdevlibrary.h"
#include "mount/indi/indinames.h"
#include "common/isroot.h"
#include "app/linkstatus.h"
#include "app/maintabwidget.h"
#include "app/mountview.h"
#include "input/mouseaccess.h"
#include "control/mousecapturethread.h"
#include "input/mousedetectthread.h"
#include "input/mouselocator.h"
#include "app/startupnotice.h"
#include "mount/ulvasmountproxy.h"
#include "app/windowstylesheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <limits>

namespace {

const char *const DETECT_BUTTON_TEXT =
    QT_TRANSLATE_NOOP("UlvasProxyGUI", "Külső egér kiválasztása");
const QString MOUSE_LABEL_GREEN = QStringLiteral("color: #a6e3a1; font-size: 11px;");
const QString MOUSE_LABEL_RED = QStringLiteral("color: #f38ba8; font-size: 11px;");
const QString DIRECTION_STYLE =
    QStringLiteral("font-size: 16px; font-weight: bold; color: #f9e2af;");
const QString DIRECTION_STYLE_WARNING =
    QStringLiteral("font-size: 16px; font-weight: bold; color: #f38ba8;");

} // namespace

UlvasProxyGUI::UlvasProxyGUI(QWidget *parent) : QMainWindow(parent)
{
    const StoredSettings settings = load_config();
    proxy =
        std::make_unique<UlvasMountProxy>(QStringLiteral("127.0.0.1"), 7624, settings.device_name);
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
    for (QLineEdit *field : {txt_host, txt_port, txt_device_name})
        field->disconnect(this);
    for (MouseCaptureThread *capture : findChildren<MouseCaptureThread *>())
        capture->request_stop();
    for (QThread *worker : findChildren<QThread *>()) {
        worker->requestInterruption();
        worker->wait();
    }
}

void UlvasProxyGUI::init_ui(const QString &device_name)
{
    setWindowTitle(QStringLiteral("Mirvalo"));
    setFixedSize(480, 640);
    setStyleSheet(window_style_sheet());

    auto *tabs = new MainTabWidget(this);
    setCentralWidget(tabs);
    auto *control = new ControlTab(device_name);
    tabs->addTab(control, tr("Vezérlés"));
    tabs->addTab(new AboutTab, tr("Rólunk"));

    txt_host = control->txt_host;
    txt_port = control->txt_port;
    txt_device_name = control->txt_device_name;
    lbl_mouse_hwid = control->lbl_mouse_hwid;
    lbl_direction = control->lbl_direction;
    lbl_tracking = control->lbl_tracking;
    lbl_slew_name = control->lbl_slew_name;
    lbl_link = control->lbl_link;
    m_link = std::make_unique<LinkStatus>(lbl_link);
    lbl_mount = control->lbl_mount;
    m_mount_view = new MountView(lbl_mount, this);
    connect(m_mount_view, &MountView::tracking_reported, this,
            &UlvasProxyGUI::_follow_reported_tracking);
    connect(m_mount_view, &MountView::slew_rate_reported, this,
            &UlvasProxyGUI::_show_reported_rate);
    for (QLineEdit *field : {txt_host, txt_port, txt_device_name})
        connect(field, &QLineEdit::editingFinished, this, &UlvasProxyGUI::watch_mount);
    btn_detect_mouse = control->btn_detect_mouse;
    btn_toggle = control->btn_toggle;

    connect(btn_detect_mouse, &QPushButton::clicked, this, &UlvasProxyGUI::start_mouse_detection);
    connect(btn_toggle, &QPushButton::clicked, this, &UlvasProxyGUI::toggle_proxy);
    new DevicePicker(txt_host, txt_port, txt_device_name, this);
    _update_mouse_label();
}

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
    return mouse_thread && mouse_thread->isRunning();
}

void UlvasProxyGUI::_update_mouse_label()
{
    if (!mouse_path.isEmpty()) {
        QString text = tr("Kiválasztott eszköz path:\n") + mouse_path;
        if (mouse_identity && !mouse_identity->name.isEmpty())
            text += QLatin1Char('\n') + mouse_identity->display_name();
        lbl_mouse_hwid->setText(text);
    } else {
        lbl_mouse_hwid->setText(tr("Nincs külső egér kiválasztva!"));
        lbl_mouse_hwid->setStyleSheet(MOUSE_LABEL_RED);
    }
}

void UlvasProxyGUI::update_direction(const QString &text)
{
    // A stop that has not reached the server, or a mouse that is gone, is a warning, not a state.
    const bool warning = text == MouseCaptureThread::stop_pending_text() ||
                         text == MouseCaptureThread::stop_undelivered_text() ||
                         text == MouseCaptureThread::mouse_gone_text();
    lbl_direction->setStyleSheet(warning ? DIRECTION_STYLE_WARNING : DIRECTION_STYLE);
    lbl_direction->setText(tr("Irány: ") + text);
}

void UlvasProxyGUI::update_slew_rate(const QString &label)
{
    lbl_slew_name->setText(label);
}

void UlvasProxyGUI::update_tracking(bool state)
{
    // What the mount cannot do is not shown as done.
    if (m_mount_view->tracking_missing()) {
        lbl_tracking->setText(tr("Követés (Tracking): NINCS A MECHANIKÁN"));
        lbl_tracking->setStyleSheet(
            QStringLiteral("font-size: 13px; font-weight: bold; color: #f38ba8;"));
        return;
    }
    _show_tracking(state);
}

void UlvasProxyGUI::_follow_reported_tracking(bool state)
{
    // The next toggle starts from the mount's state. While control runs the worker owns the
    // proxy and takes the report before its next toggle.
    if (control_running())
        proxy->reported.report_tracking(state);
    else
        proxy->tracking_active = state;
    _show_tracking(state);
}

void UlvasProxyGUI::_show_tracking(bool state)
{
    if (state) {
        lbl_tracking->setText(tr("Követés (Tracking): BEKAPCSOLVA"));
        lbl_tracking->setStyleSheet(
            QStringLiteral("font-size: 13px; font-weight: bold; color: #a6e3a1;"));
    } else {
        lbl_tracking->setText(tr("Követés (Tracking): KIKAPCSOLVA"));
        lbl_tracking->setStyleSheet(
            QStringLiteral("font-size: 13px; font-weight: bold; color: #f38ba8;"));
    }
}

void UlvasProxyGUI::_show_reported_rate(int index, const QString &label)
{
    lbl_slew_name->setText(label);
    // The next wheel step goes on from the mount's rate, when it is one of our list. While control
    // runs the worker owns the proxy and takes the report before its next step.
    if (proxy->slew_rate_names != m_mount_view->report().rate_names)
        return;
    if (control_running())
        proxy->reported.report_rate(index);
    else
        proxy->current_rate_idx = index;
}

void UlvasProxyGUI::watch_mount()
{
    const std::optional<qint64> port = _parse_port(txt_port->text());
    const QString device = txt_device_name->text().trimmed();
    if (!port || device.isEmpty())
        return m_mount_view->stop_watching();
    m_mount_view->watch(txt_host->text().trimmed(), *port, device);
}

void UlvasProxyGUI::update_link(bool ok, const QString &detail)
{
    m_link->show_command(ok, detail, _server_text());
}

void UlvasProxyGUI::show_discovery(const RateDiscovery &discovery)
{
    m_link->show_discovery(discovery, _server_text(), proxy->device_name);
}

QString UlvasProxyGUI::_server_text() const
{
    return QStringLiteral("%1:%2").arg(proxy->indi_host).arg(proxy->indi_port);
}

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
    mouse_thread->stop_thread();
    _show_stopped_look();
}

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
    proxy->device_name = device_name;
    proxy->indi_host = txt_host->text().trimmed();
    const std::optional<qint64> port = _parse_port(txt_port->text());
    if (!port) {
        QMessageBox::warning(this, tr("Figyelem"), tr("Érvénytelen Port szám!"));
        return;
    }
    proxy->indi_port = *port;
    show_discovery(_take_watched_rates() ? RateDiscovery{}
                                         : _explain_discovery(_discover_slew_rates()));
    // A new target is watched from now on; not earlier, so as not to burden the discovery.
    watch_mount();
    lbl_slew_name->setText(proxy->slew_rates.value(proxy->current_rate_idx));
    // The discovery read the mount's own tracking state, when it could.
    update_tracking(proxy->tracking_active);
    _start_capture_worker();
    _show_running_look();
}

void UlvasProxyGUI::_show_running_look()
{
    btn_toggle->setText(tr("Vezérlés Leállítása (Nyomj ESC-et!)"));
    _set_fields_enabled(false);
}

void UlvasProxyGUI::_show_stopped_look()
{
    btn_toggle->setText(tr("Vezérlés Indítása"));
    _set_fields_enabled(true);
    _show_stopped_direction();
}

void UlvasProxyGUI::_show_stopped_direction()
{
    // Moving or not stopped yet: until a stop is delivered the mount may still move.
    if (!proxy->motion.in_motion())
        return update_direction(tr("LEÁLLÍTVA"));
    // A worker still ending keeps trying; once it has ended, nobody does until the next start.
    update_direction(control_running() ? MouseCaptureThread::stop_pending_text()
                                       : MouseCaptureThread::stop_undelivered_text());
}

void UlvasProxyGUI::_set_fields_enabled(bool enabled)
{
    btn_detect_mouse->setEnabled(enabled);
    txt_device_name->setEnabled(enabled);
    txt_host->setEnabled(enabled);
    txt_port->setEnabled(enabled);
}

void UlvasProxyGUI::_save_settings(const QString &device_name)
{
    const QString mouse_id = mouse_identity ? mouse_identity->to_text() : QString();
    if (save_config(device_name, mouse_path, mouse_id))
        return;
    QMessageBox::warning(this, tr("Figyelem"),
                         tr("A beállításokat nem sikerült elmenteni a config.ini "
                            "fájlba!\nEllenőrizd, hogy a munkakönyvtár írható-e."));
}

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

bool UlvasProxyGUI::_take_watched_rates()
{
    const MountReport &report = m_mount_view->report();
    if (!m_mount_view->watches(proxy->indi_host, proxy->indi_port, proxy->device_name) ||
        !report.holds_definitions())
        return false;
    proxy->slew_rate_names = report.rate_names;
    proxy->slew_rates = report.rate_labels;
    proxy->current_rate_idx = report.rate_index >= 0
                                  ? report.rate_index
                                  : qMin(proxy->current_rate_idx, report.rate_names.size() - 1);
    if (report.tracking)
        proxy->tracking_active = *report.tracking;
    return true;
}

// A device whose driver is off sends no rates (the name is no typo), or the rates it had: either
// way it will not move.
RateDiscovery UlvasProxyGUI::_explain_discovery(RateDiscovery discovery) const
{
    const MountReport &report = m_mount_view->report();
    if (discovery.source != RateDiscovery::Source::Unreachable &&
        m_mount_view->watches(proxy->indi_host, proxy->indi_port, proxy->device_name) &&
        report.device_known && report.driver_connected == false)
        discovery.source = RateDiscovery::Source::DriverOff;
    return discovery;
}

RateDiscovery UlvasProxyGUI::_discover_slew_rates()
{
    // The window cannot answer while the query runs (up to about five seconds).
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RateDiscovery discovery = proxy->fetch_slew_rates();
    QApplication::restoreOverrideCursor();
    return discovery;
}

void UlvasProxyGUI::_start_capture_worker()
{
    _retire_worker(mouse_thread);
    // What an earlier run left untaken may belong to another rate list.
    proxy->reported.clear();
    mouse_thread = new MouseCaptureThread(*proxy, mouse_path, mouse_identity, this);
    connect(mouse_thread, &MouseCaptureThread::device_relocated, this,
            &UlvasProxyGUI::on_mouse_relocated);
    connect(mouse_thread, &MouseCaptureThread::direction_changed, this,
            &UlvasProxyGUI::update_direction);
    // Every signal of the worker follows a command of ours to its target, which the mount may
    // answer: a direction on the motion properties (a stop sets both), the others on their own.
    const MountView::Command motion{proxy->indi_host,
                                    proxy->indi_port,
                                    proxy->device_name,
                                    {IndiNames::MOTION_NS, IndiNames::MOTION_WE}};
    MountView::Command rate = motion;
    rate.properties = QStringList{IndiNames::SLEW_RATE};
    MountView::Command tracking = motion;
    tracking.properties = QStringList{IndiNames::TRACK_STATE};
    connect(mouse_thread, &MouseCaptureThread::direction_changed, m_mount_view,
            [this, motion](const QString &text) {
                MountView::Command command = motion;
                command.stop_delivered = text == MouseCaptureThread::stopped_text();
                m_mount_view->note_command(command);
            });
    connect(mouse_thread, &MouseCaptureThread::slew_rate_changed, m_mount_view,
            [this, rate] { m_mount_view->note_command(rate); });
    connect(mouse_thread, &MouseCaptureThread::tracking_changed, m_mount_view,
            [this, tracking] { m_mount_view->note_command(tracking); });
    connect(mouse_thread, &MouseCaptureThread::slew_rate_changed, this,
            &UlvasProxyGUI::update_slew_rate);
    connect(mouse_thread, &MouseCaptureThread::tracking_changed, this,
            &UlvasProxyGUI::update_tracking);
    connect(mouse_thread, &MouseCaptureThread::link_status_changed, this,
            &UlvasProxyGUI::update_link);
    connect(mouse_thread, &MouseCaptureThread::error_signal, this, &UlvasProxyGUI::show_error);
    connect(mouse_thread, &QThread::finished, this, &UlvasProxyGUI::_on_capture_finished);
    mouse_thread->start();
}

void UlvasProxyGUI::show_error(const QString &message)
{
    QMessageBox::critical(this, tr("Hiba"), message);
    // The failed worker has usually ended by now; either way control is over.
    if (control_running())
        toggle_proxy();
    else
        _show_stopped_look();
}

void UlvasProxyGUI::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && control_running())
        toggle_proxy();
    QMainWindow::keyPressEvent(event);
}

void UlvasProxyGUI::closeEvent(QCloseEvent *event)
{
    m_mount_view->stop_watching();
    // The worker uses the proxy, which dies with the window: it must have ended first. Past the
    // usual wait it is inside a mount command, which its network timeouts bound.
    if (control_running() && !mouse_thread->stop_thread())
        mouse_thread->wait();
    // A stop left undelivered by an earlier run gets its last tries before the program ends.
    if (proxy->motion.stop_pending())
        proxy->stop_retrier.finish(MouseCaptureThread::FINAL_STOP_SECONDS);
    for (MouseDetectThread *detection : findChildren<MouseDetectThread *>())
        detection->requestInterruption();
    if (detect_thread && detect_thread->isRunning())
        detect_thread->wait(1000);
    event->accept();
}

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
    _retire_worker(detect_thread);
    auto *worker = new MouseDetectThread(15, this);
    detect_thread = worker;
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

void UlvasProxyGUI::on_mouse_detected(const QString &device_path)
{
    mouse_path = device_path;
    mouse_identity = MouseLocator::identify(device_path);
    _update_mouse_label();
    lbl_mouse_hwid->setStyleSheet(MOUSE_LABEL_GREEN);
    _save_settings(proxy->device_name);
    _restore_detect_button();
    QMessageBox::information(this, tr("Siker"), tr("Egér kiválasztva:\n") + device_path);
}

void UlvasProxyGUI::on_mouse_relocated(const QString &device_path)
{
    mouse_path = device_path;
    _update_mouse_label();
    _save_settings(proxy->device_name);
}

void UlvasProxyGUI::on_mouse_detect_timeout()
{
    _restore_detect_button();
    QMessageBox::warning(this, tr("Időtúllépés"), tr("Nem érkezett kattintás. Próbáld újra!"));
}

void UlvasProxyGUI::on_mouse_detect_error(const QString &message)
{
    _restore_detect_button();
    QMessageBox::critical(this, tr("Hiba"), message);
}

void UlvasProxyGUI::_restore_detect_button()
{
    btn_detect_mouse->setEnabled(true);
    btn_detect_mouse->setText(tr(DETECT_BUTTON_TEXT));
}

void UlvasProxyGUI::_retire_worker(QThread *worker)
{
    // A worker object may go only once its thread has ended; until then the window keeps it.
    if (!worker)
        return;
    worker->requestInterruption();
    // Connected before the check, so a thread that ends in between is not missed.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (!worker->isRunning())
        worker->deleteLater();
}

void UlvasProxyGUI::_on_capture_finished()
{
    // Stopped by the button or Esc: the label says whether the last stop got through after all.
    const bool stopped_look = txt_host->isEnabled();
    if (sender() == mouse_thread && stopped_look)
        _show_stopped_direction();
}
