/*
 * Leaves each sender's connection in the kernel's listen queue until forward() takes it, reads it
 * to the end and replays the bytes over a new connection to the server. The listening descriptor
 * doubles as the link's state: -1 means cut, and cut(), restore() and forward() all branch on it.
 * The port number outlives a cut, so restore() can bind the same one again.
 */
#include "switchablelink.h"

#include "loopbacksocket.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray read_all(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    // Ends at the peer's close (0) or on an error (-1); either way the bytes read so far are
    // returned.
    while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
        bytes.append(buffer, int(n));
    return bytes;
}

bool send_all(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // A send may take only part: after 1000 of 3000 bytes the next call starts at offset 1000.
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

} // namespace

SwitchableLink::SwitchableLink(quint16 server_port) : m_server_port(server_port)
{
    m_fd = bind_loopback(64, m_port);
    // Non-blocking, so that forward() stops when no connection waits.
    if (m_fd >= 0)
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
}

SwitchableLink::~SwitchableLink()
{
    cut();
}

void SwitchableLink::cut()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool SwitchableLink::restore()
{
    if (m_fd >= 0)
        return true;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_port);
    // SO_REUSEADDR lets the bind succeed while old connections of this port linger in TIME_WAIT.
    if (m_fd >= 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0 &&
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
        ::listen(m_fd, 64) == 0)
        return true;
    cut();
    return false;
}

int SwitchableLink::forward()
{
    int count = 0;
    for (;;) {
        // On Linux the accepted socket does not inherit O_NONBLOCK, so read_all() can wait for the
        // peer's close.
        const int client = m_fd < 0 ? -1 : ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return count;
        // The client sent its message and closed before we look, so the bytes are all there.
        const QByteArray message = read_all(client);
        ::close(client);
        const int server = connect_loopback(m_server_port);
        if (server >= 0 && send_all(server, message))
            ++count;
        if (server >= 0)
            ::close(server);
    }
}
