#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// A TCP port on 127.0.0.1 that takes no connection in until drain(): the kernel completes the
// handshake of the first `room` connection requests and acknowledges what they send, and drops
// every request beyond, as a poor link loses a new connection's request while connections
// already made still carry their bytes.
class QueueingServer final
{
public:
    struct Connection
    {
        QByteArray received;
        bool closed_by_client = false;
    };

    explicit QueueingServer(int room);
    ~QueueingServer();
    QueueingServer(const QueueingServer &) = delete;
    QueueingServer &operator=(const QueueingServer &) = delete;

    // 0 when the listening socket could not be set up.
    quint16 port() const { return m_port; }
    // Takes every waiting connection in, in the order they were made, reads what each holds and
    // closes it: the room is free again.
    QList<Connection> drain();

private:
    int m_listen_fd = -1;
    quint16 m_port = 0;
};
