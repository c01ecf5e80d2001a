#pragma once

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Vezérlés" tab: INDI server fields, the external mouse choice, the start/stop button and the
// status display. It only builds the widgets; the main window drives them.
class ControlTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlTab)

public:
    explicit ControlTab(const QString &device_name, QWidget *parent = nullptr);

    QLineEdit *txt_host = nullptr;
    QLineEdit *txt_port = nullptr;
    QLineEdit *txt_device_name = nullptr;
    QCheckBox *chk_reverse_ns = nullptr;
    QCheckBox *chk_reverse_we = nullptr;
    QLineEdit *txt_focuser_name = nullptr;
    QLabel *lbl_mouse_hwid = nullptr;
    QPushButton *btn_detect_mouse = nullptr;
    QPushButton *btn_toggle = nullptr;
    QLabel *lbl_direction = nullptr;
    QLabel *lbl_tracking = nullptr;
    QLabel *lbl_slew_name = nullptr;
    QLabel *lbl_link = nullptr;
    QLabel *lbl_mount = nullptr;
    QLabel *lbl_focuser = nullptr;
    // Beside the mount's and the focuser's line, shown while that driver is not connected.
    QPushButton *btn_connect_mount = nullptr;
    QPushButton *btn_connect_focuser = nullptr;

private:
    QWidget *_server_group(const QString &device_name);
    QWidget *_mouse_group();
    QWidget *_status_group();
    QLabel *_help_label();
    // A device's line, with its driver's connect button at the right.
    static QHBoxLayout *_line_with_connect(QLabel *line, QPushButton *button);
};
