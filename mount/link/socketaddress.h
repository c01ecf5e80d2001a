#pragma once

#include <cstring>
#include <sys/socket.h>

// The INDI server's socket address, IPv4 or IPv6, as plain bytes: a signal handler may connect
// to it with system calls alone.
struct SocketAddress
{
    sockaddr_storage storage{};
    socklen_t length = 0;

    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&storage); }
    int family() const { return storage.ss_family; }
    bool operator==(const SocketAddress &other) const
    {
        return length == other.length && std::memcmp(&storage, &other.storage, length) == 0;
    }
};
