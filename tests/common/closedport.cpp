/*
 * Holds the bound port until destruction, then closes its socket.
 */
#include "closedport.h"

#include "loopbacksocket.h"

#include <unistd.h>

ClosedPort::ClosedPort()
{
    m_fd = bind_loopback(-1, m_port);
}

ClosedPort::~ClosedPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
