#include "blackholeserver.h"

#include "loopbacksocket.h"

#include <unistd.h>

BlackHoleServer::BlackHoleServer()
{
    m_listen_fd = bind_loopback(0, m_port);
    if (m_listen_fd < 0)
        return;
    // Never accepted: a backlog of 0 holds one connection, the rest wait on SYN retries.
    for (int i = 0; i < 3; ++i)
        m_fillers.append(connect_loopback(m_port, true));
    ::usleep(100 * 1000);
}

BlackHoleServer::~BlackHoleServer()
{
    for (const int fd : qAsConst(m_fillers))
        if (fd >= 0)
            ::close(fd);
    if (m_listen_fd >= 0)
        ::close(m_listen_fd);
}
