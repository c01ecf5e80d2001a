/*
 * Remembers where one mount's stop messages go and which of its axes still need one. The address
 * and messages are fixed at construction, while the axis states are atomics that a signal handler
 * can read and change during the last-resort stop.
 */
#include "mount/stop/motiontarget.h"

#include "mount/stop/systemcallsend.h"

#include <utility>

namespace {

constexpr int LAST_RESORT_TRIES = 2;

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
    // The messages count too, so one address with different stop messages gives separate targets.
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

bool MotionTarget::last_resort_stop()
{
    bool any = false;
    for (const Axis axis : AXES) {
        if (state(axis) == State::Idle)
            continue;
        any = true;
        const QByteArray &message = stop_message(axis);
        for (int attempt = 0; attempt < LAST_RESORT_TRIES; ++attempt) {
            if (send_with_system_calls(m_address, message.constData(), size_t(message.size()))) {
                // Idle only after a successful send: a later call skips this axis but tries a
                // failed one again.
                set_state(axis, State::Idle);
                break;
            }
        }
    }
    // True even when no send succeeded; it reports that a stop was needed, not delivered.
    return any;
}
