#pragma once

#include <QByteArray>
#include <array>
#include <atomic>
#include <netinet/in.h>

// What our own commands have set moving on the mount, per axis, and what it takes to stop it.
// Motion switches are latched on the mount, so every way out of the program asks this one place
// what is still moving. The server's address and the stop messages are prepared before any motion
// is sent, so that a stop can still go out from a crash or exit handler with system calls alone.
class MotionGuard final
{
public:
    enum class Axis { NorthSouth = 0, WestEast = 1 };
    enum class State { Idle, Moving, StopPending };
    static constexpr std::array<Axis, 2> AXES = {Axis::NorthSouth, Axis::WestEast};

    MotionGuard() = default;
    ~MotionGuard();
    MotionGuard(const MotionGuard &) = delete;
    MotionGuard &operator=(const MotionGuard &) = delete;

    // Where and what a stop sends from now on; this guard becomes the one the last-resort stop
    // uses.
    void arm(const sockaddr_in &address, const QByteArray &stop_north_south,
             const QByteArray &stop_west_east);
    bool armed() const { return m_current.load() >= 0; }
    sockaddr_in address() const;
    QByteArray stop_message(Axis axis) const;

    void set_state(Axis axis, State state);
    State state(Axis axis) const;
    // Some axis may be moving because of us: moving, or its stop not delivered yet.
    bool in_motion() const;
    // Some axis was set moving and no stop has been tried since.
    bool moving() const { return _any_axis(State::Moving); }
    bool stop_pending() const { return _any_axis(State::StopPending); }

    // Sends the stop of every axis that may be moving because of us, once per axis (two tries
    // each), with plain socket/connect/send/close: safe in a signal handler and in exit(). Uses
    // the guard armed last in this process; does nothing when none is armed.
    static void last_resort_stop();

private:
    struct Prepared
    {
        sockaddr_in address{};
        std::array<QByteArray, 2> stop;
    };

    bool _any_axis(State wanted) const;
    void _last_resort_stop();

    std::array<Prepared, 2> m_prepared;
    std::atomic<int> m_current{-1};
    std::array<std::atomic<int>, 2> m_state{{int(State::Idle), int(State::Idle)}};
};
