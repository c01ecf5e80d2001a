#pragma once

#include "input/deviceidentity.h"
#include "mount/discovery/ratediscovery.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class LinkStatus;
class MountView;
class MouseCaptureThread;
class MouseDetectThread;
class UlvasMountProxy;
class QLabel;
class QLineEdit;
class QPushButton;

// The main window: settings fields, the choice of the dedicated mouse, starting and stopping
// control, and the live status of the mount. Owns the mount proxy and both workers.
class UlvasProxyGUI final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UlvasProxyGUI)

public:
    explicit UlvasProxyGUI(QWidget *parent = nullptr);
    // Waits for every worker still running, since they use the proxy.
    ~UlvasProxyGUI() override;

    std::unique_ptr<UlvasMountProxy> proxy;
    MouseCaptureThread *mouse_thread = nullptr;
    MouseDetectThread *detect_thread = nullptr;
    QString mouse_path;
    // Who the chosen mouse is, so that it is found again under another node number.
    std::optional<DeviceIdentity> mouse_identity;

    QLineEdit *txt_host = nullptr;
    QLineEdit *txt_port = nullptr;
    QLineEdit *txt_device_name = nullptr;
    QLabel *lbl_mouse_hwid = nullptr;
    QLabel *lbl_direction = nullptr;
    QLabel *lbl_tracking = nullptr;
    QLabel *lbl_slew_name = nullptr;
    QLabel *lbl_link = nullptr;
    QLabel *lbl_mount = nullptr;
    QPushButton *btn_detect_mouse = nullptr;
    QPushButton *btn_toggle = nullptr;

    void init_ui(const QString &device_name);
    // Control runs while the capture worker's thread runs, also after a stop that timed out.
    bool control_running() const;
    // The status line after the start of control's discovery.
    void show_discovery(const RateDiscovery &discovery);

public slots:
    void _update_mouse_label();
    void update_direction(const QString &text);
    void update_slew_rate(const QString &label);
    void update_tracking(bool state);
    void update_link(bool ok, const QString &detail);
    // Watches the target in the fields, once they hold one.
    void watch_mount();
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
    void _show_startup_notice();
    void _stop_control();
    void _start_control();
    void _show_running_look();
    void _show_stopped_look();
    // "LEÁLLÍTVA", unless a stop has not reached the server.
    void _show_stopped_direction();
    void _on_capture_finished();
    void _set_fields_enabled(bool enabled);
    void _save_settings(const QString &device_name);
    static std::optional<qint64> _parse_port(const QString &text);
    RateDiscovery _discover_slew_rates();
    RateDiscovery _explain_discovery(RateDiscovery discovery) const;
    void _start_capture_worker();
    void _restore_detect_button();
    void _retire_worker(QThread *worker);
    QString _server_text() const;
    // Starts control from what the watch holds; false when it holds too little.
    bool _take_watched_rates();
    void _follow_reported_tracking(bool state);
    void _show_tracking(bool state);
    void _show_reported_rate(int index, const QString &label);

    std::unique_ptr<LinkStatus> m_link;
    MountView *m_mount_view = nullptr;
};
