#pragma once

#include "mount/link/serveraddress.h"

#include <QByteArray>
#include <QString>

// Delivers commands that keep no order with others (the focuser's, a stop sent again once control
// has ended): each on a one-shot connection of its own to the server, bounded like the proxy's (a
// name lookup, connect, send and acknowledgement of at most a second each); the address is looked
// up once and again after a failure. A failure is told on the console like the proxy's.
class OneShotLink final
{
public:
    // Empty once the server's TCP has acknowledged message, otherwise why not.
    QString send(const QString &host, qint64 port, const QByteArray &message);
    // Where the last command that went through was sent.
    const SocketAddress &address() const { return m_server.address(); }

private:
    ServerAddress m_server;
};
