/*
 * Leaves finished connections in the listen queue: nothing here calls accept or recv, so arriving
 * bytes stay in the kernel's buffer.
 */
#include "stalledreader.h"

#include "loopbacksocket.h"

#include <sys/socket.h>
#include <unistd.h>

StalledReader::StalledReader()
{
    m_fd = bind_loopback(-1, m_port);
    // Set before listening, so that every accepted connection inherits it.
    const int smallest = 1;
    if (m_fd >= 0 && (::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof(smallest)) != 0 ||
                      ::listen(m_fd, 64) != 0)) {
        ::close(m_fd);
        // Reset together, so that port() tells the failure and the destructor does not close
        // twice.
        m_fd = -1;
        m_port = 0;
    }
}

StalledReader::~StalledReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
