#pragma once

#include "pseudoterminal.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// A Moonlite-style focuser on the far side of a pseudo-terminal, for Debian's
// indi_moonlite_focus: it answers the version, position, moving, temperature, speed and step
// mode queries, runs its position toward the target set by ":SNxxxx#" once ":FG#" comes, at
// steps_per_second, stops on ":FQ#", and keeps every command it is sent, so a test can read the
// serial line as the focuser saw it.
class FakeSerialFocuser final
{
public:
    explicit FakeSerialFocuser(int position = 10000, int steps_per_second = 200);
    ~FakeSerialFocuser();
    FakeSerialFocuser(const FakeSerialFocuser &) = delete;
    FakeSerialFocuser &operator=(const FakeSerialFocuser &) = delete;

    // Empty on success, otherwise why the pseudo-terminal could not be opened.
    QString start();
    // The path a driver opens as its serial port (/dev/pts/N).
    QString port_path() const { return m_line.path(); }

    // Where the motor is now, in steps (0..0xFFFF).
    int position() const;
    bool moving() const;
    // How many ":FQ#" halts came while the motor ran.
    int halts_while_moving() const;
    // How many ":FG#" goes came while the motor still ran toward an earlier target.
    int goes_while_moving() const;

    // Every command received so far, in order, with its terminator (":SN2774#").
    QStringList commands() const;
    // The same without the periodic position, moving and temperature queries, so motion reads
    // plainly.
    QStringList commands_without_polls() const;
    // When each of commands() arrived, in ms since the epoch (the clock of RawIndiClient).
    QList<qint64> arrivals_ms() const;
    // Where the motor was when each of commands() arrived.
    QList<int> positions_at_commands() const;
    // Polls (bounded) until command has been received; true when it was.
    bool wait_for_command(const QString &command, int timeout_ms = 5000) const;
    // Polls (bounded) until the motor stands; true when it does.
    bool wait_until_still(int timeout_ms = 10000) const;

private:
    // On the line's thread.
    void _read(const QByteArray &bytes);
    void _handle(const QByteArray &command);
    QByteArray _answer(const QByteArray &name);
    void _reply(const QByteArray &answer);
    // Where the motor is at this moment; called with m_mutex held.
    int _position_locked() const;
    bool _moving_locked() const { return m_running && _position_locked() != m_target; }

    QByteArray m_pending;
    mutable QMutex m_mutex;
    QStringList m_commands;
    QList<qint64> m_arrivals_ms;
    QList<int> m_positions_at_commands;
    const int m_steps_per_second;
    QElapsedTimer m_clock;
    // A run goes from m_origin, started at m_started_ms, toward m_target.
    int m_origin;
    qint64 m_started_ms = 0;
    int m_target;
    int m_next_target;
    bool m_running = false;
    int m_halts_while_moving = 0;
    int m_goes_while_moving = 0;
    QByteArray m_speed = "02";
    bool m_half_step = false;
    // Last, so that its thread ends before the rest goes.
    PseudoTerminal m_line;
};
