#include "lateserver.h"

#include "loopbacksocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

LateServer::LateServer()
{
    m_fd = bind_loopback(-1, m_port);
}

LateServer::~LateServer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LateServer::open()
{
    // Non-blocking, so that take_messages() stops when no connection waits.
    return m_fd >= 0 && ::fcntl(m_fd, F_SETFL, O_NONBLOCK) == 0 && ::listen(m_fd, 64) == 0;
}

QList<QByteArray> LateServer::take_messages()
{
    QList<QByteArray> messages;
    for (;;) {
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            return messages;
        // The client sent its message and closed before we look, so the bytes are all there.
        QByteArray message;
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(client, buffer, sizeof(buffer), 0)) > 0)
            message.append(buffer, int(n));
        ::close(client);
        messages.append(message);
    }
}
