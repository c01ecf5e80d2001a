#include "ipv6relay.h"

#include "loopbacksocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

Ipv6Relay::Ipv6Relay(quint16 server_port) : m_server_port(server_port)
{
    m_listen_fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof(address);
    if (m_listen_fd < 0 ||
        ::bind(m_listen_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        ::listen(m_listen_fd, 16) != 0 ||
        ::getsockname(m_listen_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::pipe2(m_stop, O_CLOEXEC) != 0)
        return;
    // Reached only when every step above worked, so a nonzero port also means the accepting thread
    // gets started. getsockname() has by now replaced port 0 with the one the kernel chose.
    m_port = ntohs(address.sin6_port);
    m_thread = std::thread([this] { serve(); });
}

Ipv6Relay::~Ipv6Relay()
{
    if (m_thread.joinable()) {
        (void)!::write(m_stop[1], "x", 1);
        m_thread.join();
    }
    for (const int fd : {m_listen_fd, m_stop[0], m_stop[1]})
        if (fd >= 0)
            ::close(fd);
}

void Ipv6Relay::serve()
{
    pollfd fds[2] = {{m_listen_fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN)) {
        const int client = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int server = connect_loopback(m_server_port);
        if (server < 0) {
            ::close(client);
            continue;
        }
        m_links.emplace_back(pass, client, server, m_stop[0]);
    }
    for (std::thread &link : m_links)
        link.join();
}

// Until either side ends or the relay goes.
void Ipv6Relay::pass(int client, int server, int stop_fd)
{
    pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    char buffer[16384];
    bool open = true;
    while (open && ::poll(fds, 3, -1) > 0 && !(fds[2].revents & POLLIN)) {
        for (int from = 0; from < 2 && open; ++from) {
            if (!fds[from].revents)
                continue;
            const ssize_t n = ::recv(fds[from].fd, buffer, sizeof(buffer), 0);
            // 1 - from is the other side: what is read from fds[0] goes to fds[1], and the
            // reverse. End of stream, an error or a short send on one side ends both directions.
            open = n > 0 && ::send(fds[1 - from].fd, buffer, size_t(n), MSG_NOSIGNAL) == n;
        }
    }
    ::close(client);
    ::close(server);
}
