/*
 * Carries messages over a blocking TCP socket and learns from the count of unacknowledged bytes
 * whether the peer's TCP took them. deliver() shows the order needed: connect_to() opens the
 * socket, send_all() writes and stamps m_sent_at, and wait_acknowledged() measures its deadline
 * from that stamp. All steps share m_fd, which is -1 when nothing is open. A timeout in sending or
 * in waiting for the acknowledgement resets the connection, while a timed-out receive() leaves it
 * open.
 */
#include "mount/link/oneshotsocket.h"

#include "mount/link/selfconnection.h"
#include "mount/link/tcpdelivery.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

QString system_error(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

OneShotSocket::~OneShotSocket()
{
    close();
}

void OneShotSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // The flag describes one descriptor. Left true, it would make receive() skip the timeout on
    // the next socket, where recv() could then block without end.
    m_receive_timeout_set = false;
}

QString OneShotSocket::connect_to(const SocketAddress &address)
{
    close();
    m_fd = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return system_error(errno);
    // Has to come before connect(), which is bounded by this timeout and reports its expiry as
    // EINPROGRESS.
    const QString error = set_timeouts();
    if (!error.isEmpty())
        return error;
    // Linux bounds a blocking connect by the send timeout.
    if (::connect(m_fd, address.get(), address.length) != 0)
        return errno == EINPROGRESS ? QStringLiteral("timed out") : system_error(errno);
    // No server listens there: what it would take would reach nobody.
    if (connected_to_itself(m_fd)) {
        close();
        return system_error(ECONNREFUSED);
    }
    return {};
}

int OneShotSocket::release()
{
    const int fd = m_fd;
    // Forgotten here, so that the destructor does not close a descriptor the caller now owns.
    m_fd = -1;
    m_receive_timeout_set = false;
    return fd;
}

bool OneShotSocket::adopt(int fd)
{
    // The connection held so far is closed even when fd turns out to be -1.
    close();
    if (fd < 0)
        return false;
    m_fd = fd;
    return true;
}

QString OneShotSocket::set_timeouts()
{
    // Split into seconds and microseconds: 1000 ms gives 1 and 0, and 1500 would give 1 and
    // 500000.
    const timeval timeout{TIMEOUT_MS / 1000, (TIMEOUT_MS % 1000) * 1000};
    // The receive timeout is set by the first receive: commands never read, and each system
    // call counts when a command costs a few tens of microseconds.
    if (::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0)
        return system_error(errno);
    return {};
}

QString OneShotSocket::send_all(const QByteArray &data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL: a peer that already closed must not kill the process.
        const ssize_t n =
            ::send(m_fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        // send() may take only part: after 100 of 300 bytes the next call starts at byte 100.
        if (n >= 0) {
            sent += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Half a message must not arrive later, after the commands that follow it.
            return _discard_timed_out();
        }
        return system_error(errno);
    }
    // Reached only when everything was handed to the system, so a failed send leaves the old
    // stamp.
    m_sent_at = std::chrono::steady_clock::now();
    return {};
}

QString OneShotSocket::_discard_timed_out()
{
    discard_connection(m_fd);
    // Marks the connection as gone, so is_open() is false and a later close() does nothing.
    m_fd = -1;
    m_receive_timeout_set = false;
    return QStringLiteral("timed out");
}

QString OneShotSocket::deliver(const SocketAddress &address, const QByteArray &message)
{
    QString error = connect_to(address);
    if (error.isEmpty())
        error = send_all(message);
    if (error.isEmpty())
        error = wait_acknowledged();
    return error;
}

QString OneShotSocket::wait_acknowledged()
{
    using namespace std::chrono;
    // Counts from the send, not from this call: a wait begun 300 ms after the send has 700 ms
    // left.
    const auto deadline = m_sent_at + milliseconds(TIMEOUT_MS);
    // On a healthy link the acknowledgement is there at once or within one round trip.
    microseconds pause(50);
    for (;;) {
        // Checked before the deadline, so a call that comes late still succeeds when the
        // acknowledgement is already in.
        const std::optional<QString> result = acknowledged();
        if (result)
            return *result;
        if (steady_clock::now() >= deadline)
            return _discard_timed_out();
        std::this_thread::sleep_for(pause);
        // Doubles from 50 µs through 3200 µs and then stays at 5 ms, so a quick answer is noticed
        // quickly and a slow one costs little processor time.
        pause = std::min(pause * 2, microseconds(milliseconds(5)));
    }
}

std::optional<QString> OneShotSocket::acknowledged() const
{
    const int left = unacknowledged_bytes(m_fd);
    if (left == 0)
        return QString();
    if (left < 0)
        return system_error(errno);
    // Bytes are still out: a pending socket error, such as a reset, means they will not be
    // acknowledged, so the wait can end before its deadline.
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error != 0)
        return system_error(error);
    return std::nullopt;
}

void OneShotSocket::discard()
{
    if (m_fd >= 0)
        _discard_timed_out();
}

OneShotSocket::Received OneShotSocket::receive(QByteArray &buffer, int max, QString &error,
                                               int wait_ms)
{
    // A wait_ms of TIMEOUT_MS or more skips the poll and is bounded by the socket's receive
    // timeout alone, so larger values do not wait longer.
    if (wait_ms < TIMEOUT_MS) {
        pollfd readable{m_fd, POLLIN, 0};
        int ready;
        do {
            // A negative wait would make poll() block without limit; as 0 it only looks.
            ready = ::poll(&readable, 1, qMax(wait_ms, 0));
        } while (ready < 0 && errno == EINTR);
        // A hang-up or socket error also counts as ready, and recv() below tells which it was.
        if (ready == 0)
            return Received::TimedOut;
        if (ready < 0) {
            error = system_error(errno);
            return Received::Failed;
        }
    }
    if (!m_receive_timeout_set) {
        const timeval timeout{TIMEOUT_MS / 1000, (TIMEOUT_MS % 1000) * 1000};
        if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0) {
            error = system_error(errno);
            return Received::Failed;
        }
        m_receive_timeout_set = true;
    }
    // Can stay uninitialised, as only the n bytes received are appended; buffer is untouched
    // unless the result is Data.
    QByteArray chunk(max, Qt::Uninitialized);
    ssize_t n;
    do {
        n = ::recv(m_fd, chunk.data(), size_t(max), 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        buffer.append(chunk.constData(), int(n));
        return Received::Data;
    }
    // Zero means the peer has closed its side. max must be above 0, since asking for no bytes
    // gives 0 too.
    if (n == 0)
        return Received::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return Received::TimedOut;
    error = system_error(errno);
    return Received::Failed;
}
