/*
 * Leaves clients waiting in the kernel's accept queue until drain() accepts them, notes what each
 * has sent and closes them. No thread is involved: everything happens inside the caller's drain().
 */
#include "queueingserver.h"

#include "loopbacksocket.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What a connection holds now, and whether the client has closed it (or reset it).
QueueingServer::Connection read_waiting(int fd)
{
    QueueingServer::Connection connection;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0) {
            connection.received.append(buffer, int(n));
            continue;
        }
        // 0 is an orderly close by the client. EAGAIN means the connection is open with nothing
        // more to read now, and other errors, such as a reset, count as closed.
        connection.closed_by_client = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        return connection;
    }
}

} // namespace

QueueingServer::QueueingServer(int room)
{
    // A backlog of n holds n + 1 connections.
    m_listen_fd = bind_loopback(qMax(room - 1, 0), m_port);
}

QueueingServer::~QueueingServer()
{
    if (m_listen_fd >= 0)
        ::close(m_listen_fd);
}

QList<QueueingServer::Connection> QueueingServer::drain()
{
    QList<Connection> connections;
    if (m_listen_fd < 0)
        return connections;
    for (;;) {
        pollfd waiting{m_listen_fd, POLLIN, 0};
        // The listening socket is blocking, so a poll with zero timeout first checks that a
        // connection waits; accept() on an empty queue would hang the caller.
        if (::poll(&waiting, 1, 0) <= 0)
            return connections;
        const int fd = ::accept(m_listen_fd, nullptr, nullptr);
        if (fd < 0)
            return connections;
        connections.append(read_waiting(fd));
        ::close(fd);
    }
}
