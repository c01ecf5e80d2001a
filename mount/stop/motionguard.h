#pragma once

#include "mount/stop/motiontarget.h"

#include <QByteArray>
#include <QString>
#include <atomic>

// What our own commands have set moving, on every mount they went to, and what it takes to stop
// it. Motion switches are latched on the mount, so every way out of the program asks this one
// place what is still moving. A mount's address and stop messages are prepared before any motion
// is sent to it and kept for the life of the guard, so that a stop can still go out from a crash
// or exit handler with system calls alone, and always to the mount whose motion it ends.
class MotionGuard final
{
public:
    using Axis = MotionTarget::Axis;
    using State = MotionTarget::State;
    static constexpr std::array<Axis, 2> AXES = MotionTarget::AXES;

    MotionGuard() = default;
    ~MotionGuard();
    MotionGuard(const MotionGuard &) = delete;
    MotionGuard &operator=(const MotionGuard &) = delete;

    // The mount that commands go to from now on (added when new; server is its "host:port" for
    // console lines); this guard becomes the one the last-resort stop uses.
    MotionTarget &arm(const SocketAddress &address, const QString &server,
                      const QByteArray &stop_north_south, const QByteArray &stop_west_east);
    // Commands reach no mount for now; the mounts used before stay guarded.
    void disarm() { m_current.store(nullptr); }
    MotionTarget *current() const { return m_current.load(); }
    bool armed() const { return current() != nullptr; }
    // Every mount used so far, the newest first; walk on with MotionTarget::older().
    MotionTarget *newest() const { return m_newest.load(); }

    // On the current mount; Idle when there is none.
    State state(Axis axis) const;
    // Over every mount: some axis may be moving because of us (moving, or its stop not delivered
    // yet); some axis was set moving and no stop has been tried since; some stop is pending.
    bool in_motion() const { return moving() || stop_pending(); }
    bool moving() const { return _any_axis(State::Moving); }
    bool stop_pending() const { return _any_axis(State::StopPending); }

    // Sends the stop of every axis that may be moving because of us, on every mount, once per
    // axis (two tries each), with plain socket/connect/send/close: safe in a signal handler and
    // in exit(). Uses the guard armed last in this process; does nothing when none was. Then
    // the abort of a focuser still stepping (LastResortAbort).
    static void last_resort_stop();
    // A console line (with its line feed) that last_resort_stop() writes to standard output,
    // signal-safe, whenever it had a motion of ours to stop. Set once, before any motion; none
    // by default.
    static void set_last_resort_line(const QByteArray &line);

private:
    bool _any_axis(State wanted) const;

    std::atomic<MotionTarget *> m_newest{nullptr};
    std::atomic<MotionTarget *> m_current{nullptr};
};
