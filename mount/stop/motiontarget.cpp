#include "mount/stop/motiontarget.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int LAST_RESORT_TRIES = 2;

// Only async-signal-safe calls: this runs inside signal handlers.
bool send_with_system_calls(const SocketAddress &address, const char *data, size_t size)
{
    const int fd = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    bool ok = ::connect(fd, address.get(), address.length) == 0;
    size_t sent = 0;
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

MotionTarget::MotionTarget(const SocketAddress &address, QString server,
                           QByteArray stop_north_south, QByteArray stop_west_east,
                           MotionTarget *older)
    : m_address(address),
      m_server(std::move(server)), m_stop{std::move(stop_north_south), std::move(stop_west_east)},
      m_older(older)
{
}

bool MotionTarget::same_as(const SocketAddress &address, const QByteArray &stop_north_south,
                           const QByteArray &stop_west_east) const
{
    return address == m_address && stop_north_south == m_stop[0] && stop_west_east == m_stop[1];
}

bool MotionTarget::any_axis(State wanted) const
{
    for (const Axis axis : AXES) {
        if (state(axis) == wanted)
            return true;
    }
    return false;
}

void MotionTarget::last_resort_stop()
{
    for (const Axis axis : AXES) {
        if (state(axis) == State::Idle)
            continue;
        const QByteArray &message = stop_message(axis);
        for (int attempt = 0; attempt < LAST_RESORT_TRIES; ++attempt) {
            if (send_with_system_calls(m_address, message.constData(), size_t(message.size()))) {
                set_state(axis, State::Idle);
                break;
            }
        }
    }
}
