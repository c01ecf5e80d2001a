#pragma once

#include <QList>
#include <QtGlobal>

// A TCP port on 127.0.0.1 whose accept queue is full: the kernel drops every further connection
// request, so a client's connect waits until its own timeout. Stands in for a server that has
// stopped answering, which makes each mount command take its full timeout.
class BlackHoleServer final
{
public:
    BlackHoleServer();
    ~BlackHoleServer();
    BlackHoleServer(const BlackHoleServer &) = delete;
    BlackHoleServer &operator=(const BlackHoleServer &) = delete;

    // 0 when the listening socket could not be set up.
    quint16 port() const { return m_port; }

private:
    int m_listen_fd = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
};
