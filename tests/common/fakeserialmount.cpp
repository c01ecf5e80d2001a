#include "fakeserialmount.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr char ACK = 0x06;

bool is_poll(const QString &command)
{
    static const QStringList polls = {QStringLiteral(":GR#"), QStringLiteral(":GD#"),
                                      QStringLiteral(":GU#"), QStringLiteral(":GW#"),
                                      QStringLiteral("ACK")};
    return polls.contains(command) || command.startsWith(QLatin1String(":GX"));
}

} // namespace

FakeSerialMount::FakeSerialMount(QByteArray product_name) : m_product(std::move(product_name))
{
    // Position, site, time and firmware as a plain mount in the northern sky reports them.
    m_answers = {
        {":GR", "10:20:30#"},
        {":GD", "+45*10:20#"},
        {":GVP", m_product + '#'},
        {":GVN", "4.2#"},
        {":GVD", "Jan 01 2024#"},
        {":GVT", "12:00:00#"},
        {":GC", "01/02/24#"},
        {":GL", "12:00:00#"},
        {":Ga", "12:00:00#"},
        {":GG", "+00#"},
        {":Gc", "24#"},
        {":Gt", "+47*30#"},
        {":Gg", "+019*00#"},
        {":GT", "60.1#"},
        {":GM", "Site#"},
        {":GW", "PT1#"},
        {":GU", "N#"},
        {":GZ", "100*00#"},
        {":GA", "+30*00#"},
        {":GS", "12:00:00#"},
        {":Gm", "E#"},
    };
}

FakeSerialMount::~FakeSerialMount()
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

QString FakeSerialMount::start()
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

void FakeSerialMount::_serve(int stop_fd)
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
        while (!pending.isEmpty()) {
            if (pending.at(0) == ACK) {
                pending.remove(0, 1);
                _handle("ACK");
                continue;
            }
            const int end = pending.indexOf('#');
            if (end < 0)
                break;
            _handle(pending.left(end + 1));
            pending.remove(0, end + 1);
        }
    }
}

void FakeSerialMount::_handle(const QByteArray &command)
{
    {
        QMutexLocker lock(&m_mutex);
        m_commands.append(QString::fromLatin1(command));
    }
    if (command == "ACK") {
        _reply("P"); // a mount in polar mode
        return;
    }
    const QByteArray name = command.left(command.size() - 1);
    if (m_answers.contains(name))
        _reply(m_answers.value(name));
    else if (name.startsWith(":S") || name.startsWith(":MS"))
        _reply(name.startsWith(":MS") ? "0" : "1"); // settings accepted, a goto can start
}

void FakeSerialMount::_reply(const QByteArray &answer)
{
    (void)::write(m_master, answer.constData(), size_t(answer.size()));
}

QStringList FakeSerialMount::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

QStringList FakeSerialMount::commands_without_polls() const
{
    QStringList plain;
    for (const QString &command : commands()) {
        if (!is_poll(command))
            plain.append(command);
    }
    return plain;
}

bool FakeSerialMount::wait_for_command(const QString &command, int timeout_ms) const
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
