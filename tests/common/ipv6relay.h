#pragma once

#include <QtGlobal>
#include <thread>
#include <vector>

// A port on ::1 in front of a real server on 127.0.0.1, passing bytes both ways, as a proxy
// does: indiserver listens on IPv4 only, so this is how a client reaches it over IPv6.
class Ipv6Relay final
{
public:
    explicit Ipv6Relay(quint16 server_port);
    ~Ipv6Relay();
    Ipv6Relay(const Ipv6Relay &) = delete;
    Ipv6Relay &operator=(const Ipv6Relay &) = delete;

    // 0 when ::1 could not be bound (no IPv6 on this machine).
    quint16 port() const { return m_port; }

private:
    void serve();
    static void pass(int client, int server, int stop_fd);

    int m_listen_fd = -1;
    int m_stop[2] = {-1, -1};
    quint16 m_port = 0;
    quint16 m_server_port = 0;
    std::thread m_thread;
    std::vector<std::thread> m_links; // only touched by serve()
};
