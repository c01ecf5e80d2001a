#pragma once

#include "mount/link/socketaddress.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>

// One mount that our commands may have set moving: the server's address and the device's stop
// messages, fixed when the first command went to it, and what moves there, per axis. A stop
// always goes where its motion went, whatever the fields say later.
class MotionTarget final
{
public:
    enum class Axis { NorthSouth = 0, WestEast = 1 };
    enum class State { Idle, Moving, StopPending };
    static constexpr std::array<Axis, 2> AXES = {Axis::NorthSouth, Axis::WestEast};

    MotionTarget(const SocketAddress &address, QString server, QByteArray stop_north_south,
                 QByteArray stop_west_east, MotionTarget *older);
    MotionTarget(const MotionTarget &) = delete;
    MotionTarget &operator=(const MotionTarget &) = delete;

    bool same_as(const SocketAddress &address, const QByteArray &stop_north_south,
                 const QByteArray &stop_west_east) const;
    const SocketAddress &address() const { return m_address; }
    // "host:port" as typed when this target was first used, for console lines.
    const QString &server() const { return m_server; }
    const QByteArray &stop_message(Axis axis) const { return m_stop[size_t(axis)]; }
    // The target used before this one was first armed; null for the first.
    MotionTarget *older() const { return m_older; }

    void set_state(Axis axis, State state) { m_state[size_t(axis)].store(int(state)); }
    State state(Axis axis) const { return State(m_state[size_t(axis)].load()); }
    // A pending stop of axis may overtake our moves up to this one (numbered as they were
    // handed to the server): it goes out again only once the server has read them. 0: none.
    void set_stop_after(Axis axis, quint64 move) { m_stop_after[size_t(axis)].store(move); }
    quint64 stop_after(Axis axis) const { return m_stop_after[size_t(axis)].load(); }
    bool any_axis(State wanted) const;

    // The stop of every axis not idle, with plain system calls only (signal and exit handlers).
    // True when some axis of ours was to be stopped.
    bool last_resort_stop();

private:
    const SocketAddress m_address;
    const QString m_server;
    const std::array<QByteArray, 2> m_stop;
    MotionTarget *const m_older;
    std::array<std::atomic<int>, 2> m_state{{int(State::Idle), int(State::Idle)}};
    std::array<std::atomic<quint64>, 2> m_stop_after{{0, 0}};
};
