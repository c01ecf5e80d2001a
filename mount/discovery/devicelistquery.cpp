#include "mount/discovery/devicelistquery.h"

#include "mount/indi/answertext.h"
#include "mount/indi/indinames.h"
#include "mount/link/oneshotsocket.h"
#include "mount/link/serveraddress.h"
#include "mount/indi/starttag.h"

#include <QSet>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Only the newly arrived bytes (plus a few before them) can hold a new definition.
bool holds_definition_start(const QByteArray &buffer, int previousSize)
{
    static const QByteArray start = QByteArrayLiteral("<def");
    return buffer.indexOf(start, qMax(0, previousSize - int(start.size()) + 1)) >= 0;
}

// Where markup that holds no tags (a comment, a CDATA section, a processing instruction)
// starting at pos ends, just past its closing; pos itself when none starts there, -1 when it
// never closes.
int skip_non_tag(const QString &text, int pos)
{
    static const QList<QPair<QString, QString>> kinds{
        {QStringLiteral("<!--"), QStringLiteral("-->")},
        {QStringLiteral("<![CDATA["), QStringLiteral("]]>")},
        {QStringLiteral("<?"), QStringLiteral("?>")}};
    for (const auto &kind : kinds) {
        if (text.midRef(pos, kind.first.size()) != kind.first)
            continue;
        const int close = text.indexOf(kind.second, pos + kind.first.size());
        return close < 0 ? -1 : close + kind.second.size();
    }
    return pos;
}

bool is_definition_tag(const QString &text, int pos)
{
    static const QString opening = QStringLiteral("<def");
    if (text.midRef(pos, opening.size()) != opening)
        return false;
    int name_end = pos + opening.size();
    while (name_end < text.size() && text.at(name_end).isLetter() &&
           text.at(name_end).unicode() < 0x80)
        ++name_end;
    return name_end > pos + opening.size() + 6 &&
           text.midRef(name_end - 6, 6) == QLatin1String("Vector") && name_end < text.size() &&
           text.at(name_end).isSpace();
}

// Every "<def...Vector" start tag, in one pass from tag to tag. A ">" inside a quoted value
// does not end a tag, and comments, CDATA sections and processing instructions hold none.
QStringList definition_start_tags(const QString &text)
{
    QStringList tags;
    for (int pos = text.indexOf(QLatin1Char('<')); pos >= 0;
         pos = text.indexOf(QLatin1Char('<'), pos)) {
        const int after = skip_non_tag(text, pos);
        if (after != pos) {
            if (after < 0)
                break;
            pos = after;
            continue;
        }
        const int close = start_tag_end(text, pos + 1);
        if (close < 0)
            break; // no later tag can be complete either
        if (is_definition_tag(text, pos))
            tags.append(text.mid(pos, close - pos + 1));
        pos = close + 1;
    }
    return tags;
}

} // namespace

QByteArray DeviceListQuery::query_xml()
{
    return QByteArrayLiteral("<getProperties version=\"1.7\"/>\n");
}

DeviceList DeviceListQuery::run(const QString &host, qint64 port, double time_limit,
                                const std::function<bool()> &cancelled)
{
    DeviceList list;
    ServerAddress address;
    OneShotSocket socket;
    list.error = address.resolve(host, port);
    if (list.error.isEmpty())
        list.error = socket.connect_to(address.address());
    if (list.error.isEmpty())
        list.error = socket.send_all(query_xml());
    if (!list.error.isEmpty())
        return list;

    QByteArray answer;
    QString receive_error;
    const auto start = Clock::now();
    auto last_definition = start;
    bool defined = false;
    while (seconds_between(start, Clock::now()) < time_limit && !(cancelled && cancelled())) {
        if (defined && seconds_between(last_definition, Clock::now()) >= QUIET_SECONDS)
            break;
        const int previousSize = answer.size();
        const auto status = socket.receive(answer, RECEIVE_CHUNK, receive_error);
        if (status == OneShotSocket::Received::TimedOut)
            continue;
        if (status != OneShotSocket::Received::Data || answer.size() >= MAX_ANSWER_BYTES)
            break;
        if (holds_definition_start(answer, previousSize)) {
            defined = true;
            last_definition = Clock::now();
        }
    }
    // Whatever arrived before a failure still names real devices.
    list.mounts = mounts_in(answer.left(MAX_ANSWER_BYTES));
    return list;
}

QStringList DeviceListQuery::mounts_in(const QByteArray &answer)
{
    QStringList mounts;
    QSet<QString> listed; // a list's contains() made many devices quadratic
    const QString text = decode_answer_text(answer);
    for (const QString &tag : definition_start_tags(text)) {
        const QXmlStreamAttributes attributes = start_tag_attributes(tag);
        const QString device = attributes.value(QLatin1String("device")).toString();
        if (attributes.value(QLatin1String("name")) == IndiNames::MOTION_NS && !device.isEmpty() &&
            !listed.contains(device)) {
            listed.insert(device);
            mounts.append(device);
        }
    }
    return mounts;
}
