/*
 * Keeps a motion state per axis in atomics, beside two slots of prepared stop messages. arm()
 * fills a slot and publishes the guard, and set_state() records what became of each axis.
 * last_resort_stop() then finds the published guard and sends the message of each axis that is not
 * Idle, over a new connection per try.
 */
#include "motionguard.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::atomic<MotionGuard *> armed_guard{nullptr};

constexpr int LAST_RESORT_TRIES = 2;

int index_of(MotionGuard::Axis axis)
{
    return int(axis);
}

// Only async-signal-safe calls: this runs inside signal handlers.
bool send_with_system_calls(const sockaddr_in &address, const char *data, size_t size)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // On Linux the send timeout bounds connect() too, so an unreachable server holds the handler
    // for about a second per try.
    const timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    size_t sent = 0;
    // send() may accept only part: with 40 of 100 bytes taken, the next round sends the other 60.
    while (ok && sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            sent += size_t(n);
    }
    ::close(fd);
    return ok;
}

} // namespace

MotionGuard::~MotionGuard()
{
    MotionGuard *self = this;
    // Clears the pointer only if it still names this guard; one armed later stays in place.
    armed_guard.compare_exchange_strong(self, nullptr);
}

void MotionGuard::arm(const sockaddr_in &address, const QByteArray &stop_north_south,
                      const QByteArray &stop_west_east)
{
    // Fill the slot not in use, then switch, so a handler never reads a half-written one.
    const int next = m_current.load() == 0 ? 1 : 0;
    m_prepared[next].address = address;
    m_prepared[next].stop = {stop_north_south, stop_west_east};
    m_current.store(next);
    armed_guard.store(this);
}

sockaddr_in MotionGuard::address() const
{
    // Before the first arm() the index is -1, which is raised to 0 and gives that slot's zeroed
    // address.
    return m_prepared[size_t(qMax(0, m_current.load()))].address;
}

QByteArray MotionGuard::stop_message(Axis axis) const
{
    if (!armed())
        return {};
    return m_prepared[size_t(m_current.load())].stop[size_t(index_of(axis))];
}

void MotionGuard::set_state(Axis axis, State state)
{
    m_state[size_t(index_of(axis))].store(int(state));
}

MotionGuard::State MotionGuard::state(Axis axis) const
{
    return State(m_state[size_t(index_of(axis))].load());
}

bool MotionGuard::_any_axis(State wanted) const
{
    for (const Axis axis : AXES) {
        if (state(axis) == wanted)
            return true;
    }
    return false;
}

bool MotionGuard::in_motion() const
{
    return moving() || stop_pending();
}

void MotionGuard::last_resort_stop()
{
    // A handler can interrupt code that is about to read errno, so the value is put back
    // afterwards.
    const int saved_errno = errno;
    if (MotionGuard *guard = armed_guard.load())
        guard->_last_resort_stop();
    errno = saved_errno;
}

void MotionGuard::_last_resort_stop()
{
    const int current = m_current.load();
    if (current < 0)
        return;
    const Prepared &prepared = m_prepared[size_t(current)];
    for (const Axis axis : AXES) {
        if (state(axis) == State::Idle)
            continue;
        const QByteArray &message = prepared.stop[size_t(index_of(axis))];
        for (int attempt = 0; attempt < LAST_RESORT_TRIES; ++attempt) {
            if (send_with_system_calls(prepared.address, message.constData(),
                                       size_t(message.size()))) {
                // Idle keeps a second call from sending this stop again; when both tries fail the
                // state stays, and a later call tries anew.
                set_state(axis, State::Idle);
                break;
            }
        }
    }
}
