#include "fakeserialfocuser.h"

#include <QDateTime>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int MAX_POSITION = 0xFFFF;

bool is_poll(const QString &command)
{
    static const QStringList polls = {QStringLiteral(":GP#"), QStringLiteral(":GI#"),
                                      QStringLiteral(":GT#"), QStringLiteral(":C#"),
                                      QStringLiteral(":GV#")};
    return polls.contains(command);
}

QByteArray hex(int value, int digits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

} // namespace

FakeSerialFocuser::FakeSerialFocuser(int position, int steps_per_second)
    : m_steps_per_second(qMax(1, steps_per_second)), m_origin(position), m_target(position),
      m_next_target(position)
{
    m_clock.start();
}

FakeSerialFocuser::~FakeSerialFocuser()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        (void)::write(m_stop, &one, sizeof(one));
        m_thread.join();
    }
    for (const int fd : {m_stop, m_slave, m_master}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QString FakeSerialFocuser::start()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return QStringLiteral("no pseudo-terminal: ") + QString::fromLocal8Bit(strerror(errno));
    m_path = QString::fromLocal8Bit(::ptsname(m_master));
    // Held open so the line stays up between the driver's opens, and raw so no byte is changed.
    m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &raw) != 0)
        return QStringLiteral("cannot open %1").arg(m_path);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_stop < 0)
        return QStringLiteral("no eventfd");
    m_thread = std::thread([this, stop = m_stop] { _serve(stop); });
    return {};
}

void FakeSerialFocuser::_serve(int stop_fd)
{
    QByteArray pending;
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        char buffer[256];
        const ssize_t n = ::read(m_master, buffer, sizeof(buffer));
        if (n <= 0)
            continue;
        pending.append(buffer, int(n));
        // Every command is ":...#"; bytes before a ':' are line noise.
        for (int end = pending.indexOf('#'); end >= 0; end = pending.indexOf('#')) {
            const int begin = pending.lastIndexOf(':', end);
            if (begin >= 0)
                _handle(pending.mid(begin, end + 1 - begin));
            pending.remove(0, end + 1);
        }
    }
}

void FakeSerialFocuser::_handle(const QByteArray &command)
{
    QByteArray answer;
    {
        QMutexLocker lock(&m_mutex);
        m_commands.append(QString::fromLatin1(command));
        m_arrivals_ms.append(QDateTime::currentMSecsSinceEpoch());
        m_positions_at_commands.append(_position_locked());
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
        if (ok)
            m_next_target = qBound(0, target, MAX_POSITION);
    } else if (name == "FG") {
        if (_moving_locked())
            ++m_goes_while_moving;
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
    const qint64 travelled = (m_clock.elapsed() - m_started_ms) * m_steps_per_second / 1000;
    const int distance = std::abs(m_target - m_origin);
    const int step = int(qMin<qint64>(travelled, distance));
    return m_target >= m_origin ? m_origin + step : m_origin - step;
}

void FakeSerialFocuser::_reply(const QByteArray &answer)
{
    (void)::write(m_master, answer.constData(), size_t(answer.size()));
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
    QElapsedTimer timer;
    timer.start();
    do {
        if (commands().contains(command))
            return true;
        QThread::msleep(20);
    } while (timer.elapsed() < timeout_ms);
    return false;
}

bool FakeSerialFocuser::wait_until_still(int timeout_ms) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        if (!moving())
            return true;
        QThread::msleep(20);
    } while (timer.elapsed() < timeout_ms);
    return false;
}
