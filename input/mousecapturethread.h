#pragma once

#include "inputevent.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

class EvdevDevice;
class UlvasMountProxy;

// Holds the dedicated mouse while control runs: grabs its device node exclusively and turns its
// buttons and wheel into mount commands, sent from this thread.
class MouseCaptureThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MouseCaptureThread)

public:
    MouseCaptureThread(UlvasMountProxy &proxy, QString device_path, QObject *parent = nullptr);
    // Stops a running body and waits for it to end, however long its last mount command takes.
    ~MouseCaptureThread() override;

    UlvasMountProxy &proxy;
    const QString target_device_path;
    std::atomic<bool> running{true};
    const double DOUBLE_CLICK_TIMEOUT = 0.35;
    // Release times start infinitely far back, so a first press is never a double click.
    double last_left_release;
    double last_right_release;

    // Clears running, requests interruption, waits up to 2000 ms; true if the body ended.
    bool stop_thread();
    // Maps one event to proxy calls and signals.
    void _handle_event(const InputEvent &event);
    // Monotonic time in seconds; tests may replace it before start().
    std::function<double()> clock;

signals:
    void direction_changed(const QString &text);
    void slew_rate_changed(const QString &label);
    void tracking_changed(bool state);
    void error_signal(const QString &message);

protected:
    void run() override;

private:
    int _capture(EvdevDevice &device);
    void _report_failure(int error);
    void _handle_button(quint16 code, qint32 value, double now);
    void _handle_wheel(qint32 value);
    void _move(void (UlvasMountProxy::*move)(), const QString &text);
    void _stop();

    // A move was sent and no stop since: the mount is still moving because of us.
    bool motion_active = false;
};
