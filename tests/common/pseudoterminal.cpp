/*
 * Opens a pseudo-terminal pair and runs a thread that reads the master end and hands each chunk to
 * the reader callback. start() must succeed before path() and write() are of use. The callback
 * runs on that thread, while write() runs on the caller's, and the destructor wakes the thread
 * through an eventfd and joins it before closing any descriptor.
 */
#include "pseudoterminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

PseudoTerminal::PseudoTerminal(Reader reader) : m_reader(std::move(reader)) {}

PseudoTerminal::~PseudoTerminal()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        (void)::write(m_stop, &one, sizeof(one));
        m_thread.join();
    }
    for (const int fd : {m_stop, m_slave, m_master}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QString PseudoTerminal::start()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return QStringLiteral("no pseudo-terminal: ") + QString::fromLocal8Bit(strerror(errno));
    m_path = QString::fromLocal8Bit(::ptsname(m_master));
    // Held open so the line stays up between the driver's opens, and raw so no byte is changed.
    m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    // Raw mode switches off echo, line buffering and newline translation, which would otherwise
    // alter or hold back bytes in either direction.
    if (m_slave < 0 || ::tcgetattr(m_slave, &raw) != 0)
        return QStringLiteral("cannot open %1").arg(m_path);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_stop < 0)
        return QStringLiteral("no eventfd");
    m_thread = std::thread([this, stop = m_stop] { _serve(stop); });
    return {};
}

void PseudoTerminal::write(const QByteArray &bytes) const
{
    (void)::write(m_master, bytes.constData(), size_t(bytes.size()));
}

void PseudoTerminal::_serve(int stop_fd)
{
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Tested before the read because poll() may have returned for the stop descriptor alone,
        // and the blocking read would then wait for bytes that never come.
        if (fds[1].revents)
            return;
        char buffer[256];
        const ssize_t n = ::read(m_master, buffer, sizeof(buffer));
        if (n > 0)
            m_reader(QByteArray(buffer, int(n)));
    }
}
