/*
 * Connects to a server, sends one query and gathers the raw answer in a buffer, then picks the
 * mounts out of it with a text search. run resolves, connects and sends in turn, each step skipped
 * once an earlier one has set list.error. The receive loop only watches for the start of
 * definitions to judge when the burst is over; mounts_in does the actual reading once, after the
 * loop.
 */
#include "devicelistquery.h"

#include "oneshotsocket.h"
#include "serveraddress.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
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
    // The search steps back three bytes to catch a four-byte start split between two receives:
    // with 10 bytes there before, it begins at 7, so a start whose last byte is the first new one
    // is still found.
    static const QByteArray start = QByteArrayLiteral("<def");
    return buffer.indexOf(start, qMax(0, previousSize - int(start.size()) + 1)) >= 0;
}

// Reads one start tag on its own, so entities and both kinds of quotes are handled as XML does.
QXmlStreamAttributes tag_attributes(QString tag)
{
    // Makes the lone start tag a complete document by putting a slash before its last character.
    if (!tag.endsWith(QLatin1String("/>")))
        tag.insert(tag.size() - 1, QLatin1Char('/'));
    QXmlStreamReader xml(tag);
    if (!xml.readNextStartElement())
        return {};
    return xml.attributes();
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
        // Only definitions renew last_definition, so a server that keeps sending other messages
        // cannot hold the loop past the quiet time.
        if (defined && seconds_between(last_definition, Clock::now()) >= QUIET_SECONDS)
            break;
        const int previousSize = answer.size();
        const auto status = socket.receive(answer, RECEIVE_CHUNK, receive_error);
        if (status == OneShotSocket::Received::TimedOut)
            continue;
        // receive_error stays apart from list.error: a failure here still returns the mounts
        // found, with no error set.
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
    static const QRegularExpression start_tag(QStringLiteral("<def[A-Za-z]+Vector\\s[^>]*>"));
    QStringList mounts;
    auto it = start_tag.globalMatch(QString::fromUtf8(answer));
    while (it.hasNext()) {
        const QXmlStreamAttributes attributes = tag_attributes(it.next().captured(0));
        const QString device = attributes.value(QLatin1String("device")).toString();
        if (attributes.value(QLatin1String("name")) == QLatin1String("TELESCOPE_MOTION_NS") &&
            !device.isEmpty() && !mounts.contains(device))
            mounts.append(device);
    }
    return mounts;
}
