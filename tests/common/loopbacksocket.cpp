/*
 * Creates the IPv4 loopback sockets that the test servers listen on and connect through. Both
 * functions close their descriptor on failure, so a caller owns one only when the result is not
 * -1.
 */
#include "loopbacksocket.h"

#include <arpa/inet.h>
#include <cerrno>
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

int bind_loopback(int backlog, quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        (backlog >= 0 && ::listen(fd, backlog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    // The bind asked for port 0, so the number comes from getsockname(). On failure the caller's
    // port is left as it was.
    port = ntohs(address.sin_port);
    return fd;
}

int connect_loopback(quint16 port, bool nonblocking)
{
    const int fd =
        ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
    const sockaddr_in address = loopback(port);
    if (fd < 0)
        return -1;
    // EINPROGRESS counts as success for a non-blocking socket: the handshake goes on after the
    // return, and its outcome shows later on the descriptor.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 &&
        !(nonblocking && errno == EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
