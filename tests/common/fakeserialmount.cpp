/*
 * Answers a mount driver from a fixed table and logs what it is sent. Bytes are split into
 * commands, logged and answered on the line's thread, while tests read copies of the log. No
 * motion is simulated: the reported position stays the same whatever is commanded.
 */
#include "fakeserialmount.h"

#include "boundedwait.h"

#include <utility>

namespace {

constexpr char ACK = 0x06;

bool is_poll(const QString &command)
{
    static const QStringList polls = {QStringLiteral(":GR#"), QStringLiteral(":GD#"),
                                      QStringLiteral(":GU#"), QStringLiteral(":GW#"),
                                      QStringLiteral("ACK")};
    // Every ":GX" query counts as a poll, whatever follows the prefix.
    return polls.contains(command) || command.startsWith(QLatin1String(":GX"));
}

} // namespace

FakeSerialMount::FakeSerialMount(QByteArray product_name)
    : m_product(std::move(product_name)), m_line([this](const QByteArray &bytes) { _read(bytes); })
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

FakeSerialMount::~FakeSerialMount() = default;

QString FakeSerialMount::start()
{
    return m_line.start();
}

void FakeSerialMount::_read(const QByteArray &bytes)
{
    m_pending.append(bytes);
    while (!m_pending.isEmpty()) {
        // The handshake byte has no '#', so it is looked for before a terminator; otherwise it
        // would wait for the next command and be joined to it.
        if (m_pending.at(0) == ACK) {
            m_pending.remove(0, 1);
            _handle("ACK");
            continue;
        }
        const int end = m_pending.indexOf('#');
        // An incomplete command stays in m_pending until its '#' arrives.
        if (end < 0)
            break;
        _handle(m_pending.left(end + 1));
        m_pending.remove(0, end + 1);
    }
}

void FakeSerialMount::_handle(const QByteArray &command)
{
    {
        // Only the log needs the lock: m_answers is filled in the constructor and not changed
        // afterwards.
        QMutexLocker lock(&m_mutex);
        m_commands.append(QString::fromLatin1(command));
    }
    if (command == "ACK") {
        _reply("P"); // a mount in polar mode
        return;
    }
    const QByteArray name = command.left(command.size() - 1);
    // The table needs an exact match and comes first. Of the rest, ":MS" gets "0" and a name
    // starting with ":S" gets "1"; others such as ":Mw#" are logged but stay unanswered.
    if (m_answers.contains(name))
        _reply(m_answers.value(name));
    else if (name.startsWith(":S") || name.startsWith(":MS"))
        _reply(name.startsWith(":MS") ? "0" : "1"); // settings accepted, a goto can start
}

void FakeSerialMount::_reply(const QByteArray &answer)
{
    m_line.write(answer);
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
    // Searches the whole log, so a command from before the call also satisfies it.
    return wait_until([&] { return commands().contains(command); }, timeout_ms);
}
