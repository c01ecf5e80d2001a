#pragma once

#include "mount/stop/motionguard.h"

#include <chrono>
#include <functional>

// Delivers the stops that could not be sent at once, without blocking its caller: one
// non-blocking connection at a time, each to the mount whose motion it ends, tried again until it
// goes through or a newer command to that mount replaces the stop (a stop is sent only while its
// axis still waits for it, so a late retry never undoes a new move). Mounts take turns, so one
// that stays unreachable does not hold back the others. A stop that may overtake a move of ours
// waits until the server has taken that move (the order check). The caller waits for fd() to
// become writable, at most timeout_ms(), and for news of the moves, then calls advance().
class StopRetrier final
{
public:
    static constexpr int ATTEMPT_TIMEOUT_MS = 1000;
    // Between attempts that failed at once (a refused connection), so as not to spin.
    static constexpr int RETRY_PAUSE_MS = 250;

    // Whether the server has taken every move of ours up to the number given.
    using OrderCheck = std::function<bool(quint64 move)>;

    explicit StopRetrier(MotionGuard &guard);
    // Without one, every pending stop may go at once.
    void set_order_check(OrderCheck taken_through) { m_taken_through = std::move(taken_through); }
    ~StopRetrier();
    StopRetrier(const StopRetrier &) = delete;
    StopRetrier &operator=(const StopRetrier &) = delete;

    bool pending() const { return m_guard.stop_pending(); }
    // The connection being made, or -1 while none is (or the stop waits to be acknowledged,
    // which is looked at every few milliseconds).
    int fd() const { return m_awaiting_ack ? -1 : m_fd; }
    // How long the caller may wait before the next advance(); -1 when nothing is pending, or
    // only stops that wait for the server to take a move.
    int timeout_ms() const;
    // Finishes a connection that is ready, gives up one that took too long, starts the next.
    // True when this call delivered a stop.
    bool advance();
    // Drops the connection in progress (the stops stay pending).
    void close();
    // A newer command on axis of target replaces its stop: a stop of it still under way is reset,
    // so that it cannot arrive after that command.
    void drop(const MotionTarget &target, MotionGuard::Axis axis);

private:
    using Clock = std::chrono::steady_clock;

    void _start_attempt(Clock::time_point now);
    bool _complete_attempt();
    bool _check_acknowledged(Clock::time_point now);
    void _give_up_attempt(Clock::time_point next);
    // The mount whose turn it is; null when no stop may go now.
    MotionTarget *_next_target() const;
    bool _may_send(const MotionTarget &target, MotionGuard::Axis axis) const;
    bool _any_may_send(const MotionTarget &target) const;

    MotionGuard &m_guard;
    OrderCheck m_taken_through;
    int m_fd = -1;
    bool m_awaiting_ack = false;
    // The stop under way (or tried last): which mount, which axis.
    MotionTarget *m_target = nullptr;
    MotionGuard::Axis m_axis = MotionGuard::Axis::NorthSouth;
    Clock::time_point m_deadline;
    Clock::time_point m_next_attempt;
};
