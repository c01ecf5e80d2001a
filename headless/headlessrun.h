#pragma once

#include "headless/mousememory.h"
#include "mount/link/devicetarget.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class Controller;
class InputNodeWatch;
class MouseDetectThread;
class QSocketNotifier;
struct DeviceReport;

// mirvalo-headless at work: what the window does while control runs, with the console in place
// of the window. Claims a mouse (the remembered one when plugged in, else the first mouse
// clicked), keeps control running on it through Controller, and lets presses reach the mount
// only while the mount is defined on the server; each new definition hands control the rates
// and tracking just defined. Reads the window's settings and never writes them.
class HeadlessRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeadlessRun)

public:
    struct Options
    {
        QString settings_folder;
        QString state_folder;
        QString host;
        quint16 port = 7624;
        bool forget_mouse = false;
    };

    explicit HeadlessRun(const Options &options, QObject *parent = nullptr);
    ~HeadlessRun() override;

    // Watches the server and takes a mouse; returns at once.
    void start();
    // Reads config.ini and the preferences again (SIGHUP).
    void reload_settings();
    // Ends control as closing the window does: the mount and the focuser stopped, a pending stop
    // given its last tries.
    void finish();
    Controller &controller() const { return *m_control; }

    // Written by the exit and crash handlers when their last-resort stop had a motion to stop.
    static QString last_resort_text();
    static QString evdev_missing_text();
    static QString ending_text(int signal_number);

private:
    void _load_settings();
    void _say_start() const;
    // Mouse
    void _claim_mouse();
    bool _take_remembered();
    void _use_mouse(const MouseMemory::Mouse &mouse);
    void _watch_nodes(bool on);
    void _on_nodes_changed();
    void _start_detection();
    void _on_detected(const QString &path);
    void _on_detection_failed(const QString &message);
    void _stop_detection();
    // Control
    void _start_control();
    void _restart_control();
    void _on_capture_finished();
    void _on_state(int state);
    void _on_relocated(const QString &path);
    // Mount
    void _follow_mount();
    void _follow_server(const DeviceReport &report);
    void _follow_definition(const DeviceReport &report);
    QString _mount_missing_reason(const DeviceReport &report) const;
    void _say_defined(const DeviceReport &report);
    void _say_rate(const QString &label);
    void _say_tracking(bool on);
    void _say_refused();
    void _say_alarm();

    const Options m_options;
    MouseMemory m_memory;
    DeviceTarget m_target;
    QString m_focuser;
    Controller *m_control;
    std::optional<MouseMemory::Mouse> m_mouse;
    MouseDetectThread *m_detect = nullptr;
    std::unique_ptr<InputNodeWatch> m_nodes;
    QSocketNotifier *m_nodes_notifier = nullptr;
    QString m_detect_error;
    bool m_restart_pending = false;
    bool m_finishing = false;
    int m_state = -1;
    // What the console said last, so that each change is one line.
    std::optional<bool> m_server_up;
    bool m_mount_ready = false;
    QString m_mount_missing;
    QString m_rate_said;
    std::optional<bool> m_tracking_said;
    QString m_alarm_said;
};
