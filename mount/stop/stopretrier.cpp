/*
 * Delivers pending stops over one non-blocking connection at a time, driven by repeated calls to
 * advance(). An attempt moves from connecting, through sending, to waiting until the peer's TCP
 * has acknowledged every byte; only then does the axis become Idle. m_fd and m_awaiting_ack
 * together tell the phase, and one deadline covers all of it. A failed attempt is discarded and
 * leaves the stop pending for a later one.
 */
#include "mount/stop/stopretrier.h"

#include "mount/link/tcpdelivery.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ACK_CHECK_MS = 2;

int milliseconds_until(Clock::time_point when)
{
    // Rounded up, so 0.4 ms left gives 1 and the caller does not spin on zero waits; a time
    // already past gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return int(qBound<qint64>(0, left, 60 * 1000));
}

bool writable_now(int fd)
{
    pollfd polled{fd, POLLOUT, 0};
    // Also true for an error or hang-up, so a refused connection counts as ready and connected()
    // then tells it apart.
    return ::poll(&polled, 1, 0) > 0;
}

bool connected(int fd)
{
    int error = 0;
    socklen_t length = sizeof(error);
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool send_whole(int fd, const QByteArray &message)
{
    // A stop message is far smaller than a fresh socket's send buffer.
    const ssize_t n =
        ::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    // A partial send counts as a failure, and the whole message goes out again on a new
    // connection.
    return n == message.size();
}

} // namespace

StopRetrier::StopRetrier(MotionGuard &guard) : m_guard(guard) {}

StopRetrier::~StopRetrier()
{
    close();
}

void StopRetrier::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_awaiting_ack = false;
}

void StopRetrier::_give_up_attempt(Clock::time_point next)
{
    // Whatever of it is still queued must not arrive after a newer command.
    if (m_fd >= 0)
        discard_connection(m_fd);
    m_fd = -1;
    m_awaiting_ack = false;
    m_next_attempt = next;
}

void StopRetrier::drop(const MotionTarget &target, MotionGuard::Axis axis)
{
    // An attempt for the other axis or another mount is left running. The next attempt may start
    // at once, as nothing failed.
    if (m_fd >= 0 && m_target == &target && m_axis == axis)
        _give_up_attempt(Clock::now());
}

int StopRetrier::timeout_ms() const
{
    if (!pending())
        return -1;
    if (m_awaiting_ack)
        return qMin(ACK_CHECK_MS, milliseconds_until(m_deadline));
    // Without this test, a next-attempt time already past would give 0 and keep waking the caller
    // while no stop may go.
    if (m_fd < 0 && !_next_target())
        return -1;
    return milliseconds_until(m_fd >= 0 ? m_deadline : m_next_attempt);
}

bool StopRetrier::_may_send(const MotionTarget &target, MotionGuard::Axis axis) const
{
    if (target.state(axis) != MotionGuard::State::StopPending)
        return false;
    const quint64 after = target.stop_after(axis);
    // With stop_after at 7, the stop is held until the check reports move 7 as taken; 0 or no
    // check lets it go.
    return after == 0 || !m_taken_through || m_taken_through(after);
}

bool StopRetrier::_any_may_send(const MotionTarget &target) const
{
    return _may_send(target, MotionGuard::Axis::NorthSouth) ||
           _may_send(target, MotionGuard::Axis::WestEast);
}

bool StopRetrier::advance()
{
    bool delivered = false;
    const Clock::time_point now = Clock::now();
    if (m_awaiting_ack) {
        delivered = _check_acknowledged(now);
        if (m_awaiting_ack)
            return false;
    } else if (m_fd >= 0) {
        if (writable_now(m_fd))
            delivered = _complete_attempt();
        else if (now >= m_deadline)
            _give_up_attempt(now); // like a lost SYN: try again with a fresh connection at once
        else
            return false;
    }
    // The clock is read afresh because giving up may have set m_next_attempt later than the now
    // taken above. A finished attempt can thus be followed by the next one in the same call.
    if (m_fd < 0 && pending() && Clock::now() >= m_next_attempt)
        _start_attempt(Clock::now());
    return delivered;
}

bool StopRetrier::_complete_attempt()
{
    // The state may have changed while the connection was being made; a stop no longer wanted is
    // dropped without the retry pause.
    const bool still_wanted = m_target->state(m_axis) == MotionGuard::State::StopPending;
    const bool sent =
        still_wanted && connected(m_fd) && send_whole(m_fd, m_target->stop_message(m_axis));
    if (!sent) {
        const int pause = still_wanted ? RETRY_PAUSE_MS : 0;
        _give_up_attempt(Clock::now() + std::chrono::milliseconds(pause));
        return false;
    }
    m_awaiting_ack = true;
    return _check_acknowledged(Clock::now());
}

bool StopRetrier::_check_acknowledged(Clock::time_point now)
{
    const int left = unacknowledged_bytes(m_fd);
    // Zero means the peer's TCP has everything, so a plain close is enough. A negative count means
    // it cannot be told, and the stop is tried again.
    if (left == 0) {
        close();
        // A newer move of this axis since the send leaves it moving.
        if (m_target->state(m_axis) == MotionGuard::State::StopPending)
            m_target->set_state(m_axis, MotionGuard::State::Idle);
        return true;
    }
    if (left < 0 || now >= m_deadline)
        _give_up_attempt(now);
    return false;
}

MotionTarget *StopRetrier::_next_target() const
{
    // Round robin from the mount tried last. With C, B, A listed newest first and B tried last, A
    // is next; after A the walk finds nothing further and falls back to first, which is C. A mount
    // with nothing to send still marks the place.
    MotionTarget *first = nullptr;
    bool after_last = false;
    for (MotionTarget *target = m_guard.newest(); target; target = target->older()) {
        if (!_any_may_send(*target)) {
            after_last |= target == m_target;
            continue;
        }
        if (after_last)
            return target;
        if (!first)
            first = target;
        after_last = target == m_target;
    }
    return first;
}

void StopRetrier::_start_attempt(Clock::time_point now)
{
    // Set even if the attempt then fails at once, so the turn passes to another mount next time.
    m_target = _next_target();
    if (!m_target)
        return;
    m_axis = _may_send(*m_target, MotionGuard::Axis::NorthSouth) ? MotionGuard::Axis::NorthSouth
                                                                 : MotionGuard::Axis::WestEast;
    m_deadline = now + std::chrono::milliseconds(ATTEMPT_TIMEOUT_MS);
    const SocketAddress &address = m_target->address();
    m_fd = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        m_next_attempt = now + std::chrono::milliseconds(RETRY_PAUSE_MS);
        return;
    }
    // A non-blocking connect normally reports EINPROGRESS; advance() picks up the outcome once the
    // socket is writable.
    if (::connect(m_fd, address.get(), address.length) != 0 && errno != EINPROGRESS) {
        close();
        m_next_attempt = now + std::chrono::milliseconds(RETRY_PAUSE_MS);
    }
}
