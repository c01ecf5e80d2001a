#include "mount/stop/motionguard.h"

#include "mount/stop/lastresortabort.h"

#include <cerrno>
#include <unistd.h>

namespace {

std::atomic<MotionGuard *> armed_guard{nullptr};
// Kept for the process's life: a handler may read it at any moment.
std::atomic<const QByteArray *> last_resort_line{nullptr};

} // namespace

MotionGuard::~MotionGuard()
{
    MotionGuard *self = this;
    armed_guard.compare_exchange_strong(self, nullptr);
    MotionTarget *target = m_newest.load();
    while (target) {
        MotionTarget *older = target->older();
        delete target;
        target = older;
    }
}

MotionTarget &MotionGuard::arm(const SocketAddress &address, const QString &server,
                               const QByteArray &stop_north_south, const QByteArray &stop_west_east)
{
    MotionTarget *target = m_newest.load();
    while (target && !target->same_as(address, stop_north_south, stop_west_east))
        target = target->older();
    if (!target) {
        // Complete before it is published: a handler walks the list at any moment.
        target =
            new MotionTarget(address, server, stop_north_south, stop_west_east, m_newest.load());
        m_newest.store(target);
    }
    m_current.store(target);
    armed_guard.store(this);
    return *target;
}

MotionGuard::State MotionGuard::state(Axis axis) const
{
    const MotionTarget *target = current();
    return target ? target->state(axis) : State::Idle;
}

void MotionGuard::set_last_resort_line(const QByteArray &line)
{
    // Never freed: an older line may be in a handler's hands.
    last_resort_line.store(new QByteArray(line));
}

bool MotionGuard::_any_axis(State wanted) const
{
    for (const MotionTarget *target = newest(); target; target = target->older()) {
        if (target->any_axis(wanted))
            return true;
    }
    return false;
}

void MotionGuard::last_resort_stop()
{
    const int saved_errno = errno;
    bool stopped = false;
    if (MotionGuard *guard = armed_guard.load()) {
        for (MotionTarget *target = guard->newest(); target; target = target->older())
            stopped = target->last_resort_stop() || stopped;
    }
    const QByteArray *line = last_resort_line.load();
    if (stopped && line) [[maybe_unused]]
        const ssize_t n = ::write(STDOUT_FILENO, line->constData(), size_t(line->size()));
    // After the mount's latched motion: a focuser's step ends on its own, the abort shortens it.
    LastResortAbort::send();
    errno = saved_errno;
}
