/*
 * Listens on a loopback TCP port chosen by the kernel but accepts nothing, and fills the listen
 * queue with its own connections, so a client that connects later gets no answer.
 */
#include "blackholeserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

BlackHoleServer::BlackHoleServer()
{
    m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free one; getsockname() writes it back into address, so m_port
    // is set only when every step worked.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (m_listen_fd < 0 ||
        ::bind(m_listen_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listen_fd, 0) != 0 ||
        ::getsockname(m_listen_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // Never accepted: a backlog of 0 holds one connection, the rest wait on SYN retries.
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, or connect() would hang here once the queue is full.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const sockaddr_in target = loopback(m_port);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target);
        // Kept open until the destructor, since they hold the queue's places.
        m_fillers.append(fd);
    }
    ::usleep(100 * 1000);
}

BlackHoleServer::~BlackHoleServer()
{
    for (const int fd : m_fillers)
        ::close(fd);
    if (m_listen_fd >= 0)
        ::close(m_listen_fd);
}
