#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// A loopback port that refuses every connection until open(), and afterwards keeps what each
// connection sent: a server that is down for a while and then comes back.
class LateServer final
{
public:
    LateServer();
    ~LateServer();
    LateServer(const LateServer &) = delete;
    LateServer &operator=(const LateServer &) = delete;

    quint16 port() const { return m_port; }
    bool open();
    // Accepts the connections waiting now and returns what each sent, in arrival order.
    QList<QByteArray> take_messages();

private:
    int m_fd = -1;
    quint16 m_port = 0;
};
