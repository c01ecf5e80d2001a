/*
 * Compares the socket's own name with its peer's: the same address and port at both ends mean it
 * is joined to itself.
 */
#include "mount/link/selfconnection.h"

#include <cstring>
#include <sys/socket.h>

bool connected_to_itself(int fd)
{
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_length = sizeof(local);
    socklen_t peer_length = sizeof(peer);
    // An unconnected socket has no peer name and gives false.
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &local_length) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peer_length) != 0)
        return false;
    return local_length == peer_length && std::memcmp(&local, &peer, local_length) == 0;
}
