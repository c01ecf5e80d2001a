#pragma once

#include <QString>
#include <QThread>
#include <memory>
#include <vector>

class EvdevDevice;

// Finds the mouse the user clicks: watches every device MouseTest takes for a mouse (the rule the
// capture holds to as well), without grabbing any, and reports the node of the first one on
// which a key or button is pressed.
class MouseDetectThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MouseDetectThread)

public:
    explicit MouseDetectThread(int timeout_sec = 15, QObject *parent = nullptr);
    // Interrupts a running body and waits for it to end (within one 0.2 s wait).
    ~MouseDetectThread() override;

    const int timeout_sec;

signals:
    void detected(const QString &device_path);
    void timed_out();
    void error_signal(const QString &message);

protected:
    void run() override;

private:
    using Devices = std::vector<std::unique_ptr<EvdevDevice>>;

    int _open_candidates(Devices &candidates, bool &refused);
    // Waits for a press; 0 when it ended (press, time up or interruption), else -errno.
    int _wait_for_press(const Devices &candidates);
    // 1 when a press was read and reported, 0 when none, -errno on a read failure.
    int _read_press(EvdevDevice &device);
    void _report_failure(int error);
};
