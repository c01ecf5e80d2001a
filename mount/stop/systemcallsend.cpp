/*
 * Pushes one buffer through a new stream socket in a single pass, giving up at the first failure
 * other than an interrupted send.
 */
#include "mount/stop/systemcallsend.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

bool send_with_system_calls(const SocketAddress &address, const char *data, size_t size)
{
    const int fd = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Set before connect(), because on Linux the send timeout bounds the connection attempt too.
    const timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    bool ok = ::connect(fd, address.get(), address.length) == 0;
    size_t sent = 0;
    while (ok && sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            sent += size_t(n);
    }
    ::close(fd);
    return ok;
}
