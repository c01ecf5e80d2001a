/*
 * Plays a focuser's motor and serial protocol without a timer: the position is worked out from the
 * clock whenever it is asked for. Bytes from the line are cut into commands, logged, carried out
 * and answered on the line's thread, while tests read the logs and the motor from theirs. One
 * mutex guards both, and the methods ending in _locked expect it to be held already, since QMutex
 * is not recursive by default.
 */
#include "fakeserialfocuser.h"

#include "boundedwait.h"

#include <QDateTime>

#include <cstdlib>

namespace {

// The largest position that fits the protocol's four hex digits.
constexpr int MAX_POSITION = 0xFFFF;

bool is_poll(const QString &command)
{
    static const QStringList polls = {QStringLiteral(":GP#"), QStringLiteral(":GI#"),
                                      QStringLiteral(":GT#"), QStringLiteral(":C#"),
                                      QStringLiteral(":GV#")};
    return polls.contains(command);
}

// Pads with zeros but does not cut: hex(10000, 4) gives "2710".
QByteArray hex(int value, int digits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

} // namespace

// At least one step per second, so a run to another position gets there in the end.
FakeSerialFocuser::FakeSerialFocuser(int position, int steps_per_second)
    : m_steps_per_second(qMax(1, steps_per_second)), m_origin(position), m_target(position),
      m_next_target(position), m_line([this](const QByteArray &bytes) { _read(bytes); })
{
    m_clock.start();
}

FakeSerialFocuser::~FakeSerialFocuser() = default;

QString FakeSerialFocuser::start()
{
    return m_line.start();
}

void FakeSerialFocuser::_read(const QByteArray &bytes)
{
    m_pending.append(bytes);
    // Every command is ":...#"; bytes before a ':' are line noise.
    for (int end = m_pending.indexOf('#'); end >= 0; end = m_pending.indexOf('#')) {
        // The last ':' before the '#' counts, so a command broken off by a new one is dropped:
        // ":GP:GI#" is handled as ":GI#".
        const int begin = m_pending.lastIndexOf(':', end);
        if (begin >= 0)
            _handle(m_pending.mid(begin, end + 1 - begin));
        // Goes even when no ':' was found; what follows the last '#' waits for more bytes.
        m_pending.remove(0, end + 1);
    }
}

void FakeSerialFocuser::_handle(const QByteArray &command)
{
    QByteArray answer;
    {
        // One lock for all three lists, so the same index means the same command in each. The
        // answer is written after it is released.
        QMutexLocker lock(&m_mutex);
        m_commands.append(QString::fromLatin1(command));
        m_arrivals_ms.append(QDateTime::currentMSecsSinceEpoch());
        // Taken before the command acts, so a go or a halt shows where it met the motor.
        m_positions_at_commands.append(_position_locked());
        // Without ':' and '#': ":SN2774#" becomes "SN2774".
        answer = _answer(command.mid(1, command.size() - 2));
    }
    if (!answer.isEmpty())
        _reply(answer);
}

// Called with m_mutex held. Setters answer nothing, as on a Moonlite.
QByteArray FakeSerialFocuser::_answer(const QByteArray &name)
{
    if (name == "GV")
        return "10"; // two digits, no terminator
    if (name == "GP")
        return hex(_position_locked(), 4) + '#';
    if (name == "GN")
        return hex(m_next_target, 4) + '#';
    if (name == "GI")
        return _moving_locked() ? "01#" : "00#";
    if (name == "GT")
        return "0028#"; // 20 °C in half degrees
    if (name == "GD")
        return m_speed + '#';
    if (name == "GH")
        return m_half_step ? "FF#" : "00#";
    if (name.startsWith("SN")) {
        // The new position waits for ":FG#": a running motor keeps its target until then.
        bool ok = false;
        const int target = name.mid(2).toInt(&ok, 16);
        // Text that is not hex leaves the earlier target in place.
        if (ok)
            m_next_target = qBound(0, target, MAX_POSITION);
    } else if (name == "FG") {
        if (_moving_locked())
            ++m_goes_while_moving;
        // Must come before the target and start time change, as the position is worked out from
        // them. A go during a run thus starts from where the motor is.
        m_origin = _position_locked();
        m_target = m_next_target;
        m_started_ms = m_clock.elapsed();
        m_running = true;
    } else if (name == "FQ") {
        if (_moving_locked())
            ++m_halts_while_moving;
        m_origin = m_target = _position_locked();
        m_running = false;
    } else if (name.startsWith("SP")) {
        bool ok = false;
        const int position = name.mid(2).toInt(&ok, 16);
        // Redefines the position without a run, and is ignored while the motor moves.
        if (ok && !_moving_locked())
            m_origin = m_target = m_next_target = qBound(0, position, MAX_POSITION);
    } else if (name.startsWith("SD")) {
        m_speed = name.mid(2);
    } else if (name == "SH" || name == "SF") {
        m_half_step = name == "SH";
    }
    return {};
}

int FakeSerialFocuser::_position_locked() const
{
    if (!m_running)
        return m_origin;
    // From 10000 toward 9000 at 200 steps per second, 1500 ms give 300 steps, so the motor is at
    // 9700.
    const qint64 travelled = (m_clock.elapsed() - m_started_ms) * m_steps_per_second / 1000;
    const int distance = std::abs(m_target - m_origin);
    // Limited to the distance before narrowing to int, so a finished run stays on its target
    // however long ago it ended.
    const int step = int(qMin<qint64>(travelled, distance));
    return m_target >= m_origin ? m_origin + step : m_origin - step;
}

void FakeSerialFocuser::_reply(const QByteArray &answer)
{
    m_line.write(answer);
}

int FakeSerialFocuser::position() const
{
    QMutexLocker lock(&m_mutex);
    return _position_locked();
}

bool FakeSerialFocuser::moving() const
{
    QMutexLocker lock(&m_mutex);
    return _moving_locked();
}

int FakeSerialFocuser::goes_while_moving() const
{
    QMutexLocker lock(&m_mutex);
    return m_goes_while_moving;
}

QList<int> FakeSerialFocuser::positions_at_commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_positions_at_commands;
}

QList<qint64> FakeSerialFocuser::arrivals_ms() const
{
    QMutexLocker lock(&m_mutex);
    return m_arrivals_ms;
}

int FakeSerialFocuser::halts_while_moving() const
{
    QMutexLocker lock(&m_mutex);
    return m_halts_while_moving;
}

QStringList FakeSerialFocuser::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

QStringList FakeSerialFocuser::commands_without_polls() const
{
    QStringList plain;
    for (const QString &command : commands()) {
        if (!is_poll(command))
            plain.append(command);
    }
    return plain;
}

bool FakeSerialFocuser::wait_for_command(const QString &command, int timeout_ms) const
{
    // A command received before the call counts too, and then it returns at once.
    return wait_until([&] { return commands().contains(command); }, timeout_ms);
}

bool FakeSerialFocuser::wait_until_still(int timeout_ms) const
{
    // Also true before a run has begun, so wait for the ":FG#" first.
    return wait_until([&] { return !moving(); }, timeout_ms);
}
