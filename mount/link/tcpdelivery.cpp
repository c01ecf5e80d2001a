/*
 * Asks the kernel how much of a socket's output is still unacknowledged, or drops that output
 * along with the socket.
 */
#include "mount/link/tcpdelivery.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

int unacknowledged_bytes(int fd)
{
    int bytes = 0;
    return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

void discard_connection(int fd)
{
    // Lingering for zero seconds turns close() into a reset.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    ::close(fd);
}
