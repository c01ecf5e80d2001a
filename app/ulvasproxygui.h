#pragma once

#include "control/capturestate.h"
#include "input/deviceidentity.h"
#include "mount/discovery/ratediscovery.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class Controller;
class DeviceMonitor;
struct DeviceTarget;
class LinkStatus;
class MouseCaptureThread;
class MouseDetectThread;
class UlvasMountProxy;
class QLabel;
class QLineEdit;
class QPushButton;

// The main window: settings fields, the choice of the dedicated mouse, and what control and the
// mount report. Starting and stopping control are forwarded to the Controller, which owns the
// proxy and the capture worker; the window holds the detection worker.
class UlvasProxyGUI final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UlvasProxyGUI)

public:
    explicit UlvasProxyGUI(QWidget *parent = nullptr);
    // Waits for every worker still running.
    ~UlvasProxyGUI() override;

    // The controller's proxy, which lives as long as the window.
    UlvasMountProxy *proxy = nullptr;
    MouseCaptureThread *mouse_thread() const;
    MouseDetectThread *detect_thread = nullptr;
    QString mouse_path;
    // Who the chosen mouse is, so that it is found again under another node number.
    std::optional<DeviceIdentity> mouse_identity;

    QLineEdit *txt_host = nullptr;
    QLineEdit *txt_port = nullptr;
    QLineEdit *txt_device_name = nullptr;
    QLineEdit *txt_focuser_name = nullptr;
    QLabel *lbl_mouse_hwid = nullptr;
    QLabel *lbl_direction = nullptr;
    QLabel *lbl_tracking = nullptr;
    QLabel *lbl_slew_name = nullptr;
    QLabel *lbl_link = nullptr;
    QLabel *lbl_mount = nullptr;
    QLabel *lbl_focuser = nullptr;
    QPushButton *btn_detect_mouse = nullptr;
    QPushButton *btn_toggle = nullptr;
    // Night look on or off, at any time; the choice is remembered for the next start.
    QPushButton *btn_night = nullptr;
    // Shown while the mount's or the focuser's driver is not connected.
    QPushButton *btn_connect_mount = nullptr;
    QPushButton *btn_connect_focuser = nullptr;

    void init_ui(const QString &device_name);
    // Control runs while the capture worker's thread runs, also after a stop that timed out.
    bool control_running() const;
    // The focuser field for this run only: remembered only once the user changes the field.
    void use_focuser_for_this_run(const QString &name);
    // The status line after the start of control's discovery.
    void show_discovery(const RateDiscovery &discovery);

public slots:
    void _update_mouse_label();
    void update_direction(const QString &text);
    // reversed: a direction that the axis reversal turned around.
    void show_state(CaptureState state, bool reversed = false);
    void update_slew_rate(const QString &label);
    void update_tracking(bool state);
    void update_link(bool ok, const QString &detail);
    // Watches the target in the fields, once they hold one.
    void watch_mount();
    // The focuser in its field is the one the side buttons step, watched, and remembered.
    void watch_focuser();
    void toggle_proxy();
    void show_error(const QString &message);
    void start_mouse_detection();
    void on_mouse_detected(const QString &device_path);
    void on_mouse_relocated(const QString &device_path);
    void on_mouse_detect_timeout();
    void on_mouse_detect_error(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void _connect_controller();
    void _show_startup_notice();
    void _stop_control();
    void _start_control();
    void _show_running_look();
    void _show_stopped_look();
    void _on_capture_finished();
    void _set_fields_enabled(bool enabled);
    void _save_settings(const QString &device_name);
    // Preferences::shared() to its file; a failure is told in a message box.
    void _save_preferences();
    static std::optional<qint64> _parse_port(const QString &text);
    void _restore_detect_button();
    void _show_tracking(bool state);
    void _show_mount();
    // The tracking and rate lines say unknown while the mount's word is lost, and show its word
    // again once it is back.
    void _show_known_state();
    // Host and port as typed: each field says what is wrong with it, and the mount's line too.
    void _check_server_fields();
    // A device's connect button: shown while its driver is reported not connected.
    static void _show_connect_button(QPushButton *button, const DeviceMonitor &monitor);
    void _connect_driver(QPushButton *button, const DeviceMonitor &monitor);
    void _on_driver_request_sent(const DeviceTarget &target, const QString &error);
    void _show_focuser();

    Controller *m_control = nullptr;
    std::unique_ptr<LinkStatus> m_link;
    int m_focuser_step = 0;
    bool m_focuser_by_time = false;
    int m_focuser_refused = 0;          // the held direction whose step the focuser refused
    std::optional<bool> m_side_buttons; // of the mouse grabbed last
    bool m_state_unknown = false;       // the tracking and rate lines say unknown
    bool m_start_answered = false;      // shown from the device's answer at the start
    QString m_server_problem;           // what is wrong with host or port; empty when nothing
    QString m_run_focuser;              // given for this run, not remembered
};
