#pragma once

#include "mount/link/socketaddress.h"
#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

// A blocking TCP client (IPv4 or IPv6) for one message or one query. Connect, send and
// every receive are bounded by TIMEOUT_MS; the socket is closed on destruction.
// Errors come back as the system's description text.
class OneShotSocket final
{
public:
    static constexpr int TIMEOUT_MS = 1000;

    enum class Received { Data, TimedOut, Closed, Failed };

    OneShotSocket() = default;
    ~OneShotSocket();
    OneShotSocket(const OneShotSocket &) = delete;
    OneShotSocket &operator=(const OneShotSocket &) = delete;

    // Empty on success.
    QString connect_to(const SocketAddress &address);
    // Takes over a connection already established, blocking and with the send timeout set;
    // false for -1.
    bool adopt(int fd);
    QString send_all(const QByteArray &data);
    // Waits until the server has acknowledged everything sent, up to TIMEOUT_MS after the send
    // (so that several sockets sent on together wait as one); past that the connection is reset,
    // so that what was sent can no longer arrive. A connection the server reset fails at once.
    QString wait_acknowledged();
    // Without waiting: empty once everything sent is acknowledged, the error when the connection
    // failed, nothing while bytes are still on their way.
    std::optional<QString> acknowledged() const;
    // Resets the connection, so that nothing still queued is sent.
    void discard();
    // Connects, sends message and waits for its acknowledgement; the socket stays open.
    QString deliver(const SocketAddress &address, const QByteArray &message);
    // Appends up to max bytes to buffer; error is set when Failed. A wait_ms shorter than
    // TIMEOUT_MS bounds the wait for the first byte.
    Received receive(QByteArray &buffer, int max, QString &error, int wait_ms = TIMEOUT_MS);
    void close();
    bool is_open() const { return m_fd >= 0; }
    // Hands the connection over to the caller, who closes it; -1 when none is open.
    int release();

private:
    QString set_timeouts();
    // Resets the connection so that nothing still queued is sent; returns the timeout's text.
    QString _discard_timed_out();

    int m_fd = -1;
    bool m_receive_timeout_set = false;
    std::chrono::steady_clock::time_point m_sent_at;
};
