#pragma once

#include <QtGlobal>

// A loopback port in front of a real server, whose link can be cut and restored: while cut,
// connecting is refused; while up, connections are taken (the kernel acknowledges what they send)
// and forward() passes what each sent on to the server. For one-shot senders that never read.
class SwitchableLink final
{
public:
    explicit SwitchableLink(quint16 server_port);
    ~SwitchableLink();
    SwitchableLink(const SwitchableLink &) = delete;
    SwitchableLink &operator=(const SwitchableLink &) = delete;

    // 0 when the port could not be set up.
    quint16 port() const { return m_port; }
    void cut();
    // Takes connections on the same port again; false when it could not.
    bool restore();
    // Passes every connection waiting now on to the server, in arrival order; how many.
    int forward();

private:
    int m_fd = -1;
    quint16 m_port = 0;
    quint16 m_server_port = 0;
};
