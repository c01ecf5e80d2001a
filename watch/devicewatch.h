#pragma once

#include "watch/devicereport.h"

#include <QString>
#include <QThread>
#include <atomic>

class DeviceState;
class QTcpSocket;

// Stays connected to the INDI server and watches one device, beside the one-shot commands: it
// asks only for that device, never for BLOBs, and never sends a command. A link that falls
// silent is asked something the server must answer; without an answer it counts as lost. While
// the server is away it tries again after a pause that doubles from 1 s to 5 s (the server is one
// machine at the telescope, not a service to shield from a crowd), starts again from 1 s only
// after a connection that was worth it, and tries at once when told to (retry_now). The controller
// (and through it the proxy and the window) hears of it only through report_changed, a queued
// signal carrying plain values. Stops within a wait slice once told to.
class DeviceWatch final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceWatch)

public:
    static constexpr int FIRST_RETRY_MS = 1000;
    static constexpr int LAST_RETRY_MS = 5000;
    static constexpr int CONNECT_TIMEOUT_MS = 2000;
    static constexpr int WAIT_SLICE_MS = 250;
    // How soon a pause between attempts hears retry_now.
    static constexpr int RETRY_SLICE_MS = 50;
    // Definitions still missing this long after the last one are not coming.
    static constexpr int SETTLE_MS = 1500;
    static constexpr qint64 READ_CHUNK = 64 * 1024;
    // Silent this long, the link is asked whether it still lives (a stalled server, a dropped
    // Wi-Fi or NAT entry leave TCP none the wiser)...
    static constexpr int PROBE_AFTER_MS = 5000;
    // ...and lost when no answer has come this long after the question.
    static constexpr int ANSWER_LIMIT_MS = 5000;
    // Up this long, a connection was worth it even when the device never showed.
    static constexpr int STAYED_UP_MS = 30000;

    DeviceWatch(QString host, qint64 port, QString device, QObject *parent = nullptr);
    ~DeviceWatch() override;

    void stop() { m_running = false; }
    // Ends the pause between attempts now, and the next pause starts again from the first.
    void retry_now() { m_retry_now = true; }
    // Told to stop, by stop() or by an interruption request, or the process is exiting.
    bool stopping() const;

signals:
    void report_changed(const DeviceReport &report);

protected:
    void run() override;

private:
    // One connection, from connect to loss; returns whether it was worth it: the device defined
    // itself or the link stayed up a while.
    bool watch_once(DeviceState &state);
    bool connect_socket(QTcpSocket &socket, DeviceState &state);
    void read_stream(QTcpSocket &socket, DeviceState &state);
    // After silent_ms without a byte: asks once, and returns false when the answer is overdue.
    bool still_alive(QTcpSocket &socket, const DeviceState &state, qint64 silent_ms, bool &asked);
    QByteArray liveness_question(const DeviceState &state) const;
    // Returns whether retry_now ended it.
    bool pause(int ms);
    void publish(const DeviceReport &report);

    const QString m_host;
    const qint64 m_port;
    const QString m_device;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_retry_now{false};
    DeviceReport m_published;
    bool m_published_once = false;
};
