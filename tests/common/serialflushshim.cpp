// Preloaded into a serial driver that talks to a fake device on a pseudo-terminal. On a real
// serial port the driver's tcdrain() waits until its bytes are on the wire, so a later
// tcflush() cannot take them back; on a pseudo-terminal tcdrain() returns at once and
// TCOFLUSH discards what the fake has not read yet (":SN...#" followed by ":FG#" could lose
// the target). Here output flushes keep what was written; input flushes work as before.
#include <dlfcn.h>
#include <termios.h>

extern "C" int tcflush(int fd, int queue_selector)
{
    using tcflush_fn = int (*)(int, int);
    static const auto real_tcflush = reinterpret_cast<tcflush_fn>(dlsym(RTLD_NEXT, "tcflush"));
    if (queue_selector == TCOFLUSH)
        return 0;
    if (queue_selector == TCIOFLUSH)
        queue_selector = TCIFLUSH;
    return real_tcflush(fd, queue_selector);
}
