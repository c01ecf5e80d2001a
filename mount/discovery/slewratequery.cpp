#include "mount/discovery/slewratequery.h"

#include "mount/indi/definitionsearch.h"
#include "mount/link/oneshotsocket.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

const QByteArray CLOSING_TAG = QByteArrayLiteral("</defSwitchVector>");

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Looks only at the newly arrived bytes (plus a tag's length before them).
bool holds_closing_tag(const QByteArray &buffer, int previousSize)
{
    const int from = qMax(0, previousSize - int(CLOSING_TAG.size()) + 1);
    return buffer.indexOf(CLOSING_TAG, from) >= 0;
}

// The properties whose definitions the answer does not hold yet. Bytes map one to one onto
// characters, which is all the search for ASCII names needs.
class MissingDefinitions final
{
public:
    // The device name is compared as its UTF-8 bytes read the same way.
    MissingDefinitions(const QString &device, QStringList properties)
        : m_device(QString::fromLatin1(device.toUtf8())), m_needed(properties.value(0)),
          m_missing(std::move(properties))
    {
    }

    // Checks only when a closing tag arrived: no definition can have ended otherwise.
    bool all_found(const QByteArray &answer, int previousSize)
    {
        m_text +=
            QString::fromLatin1(answer.constData() + previousSize, answer.size() - previousSize);
        if (!holds_closing_tag(answer, previousSize))
            return false;
        m_missing.erase(
            std::remove_if(m_missing.begin(), m_missing.end(),
                           [this](const QString &property) {
                               return !find_definition(m_text, property, m_device).isEmpty();
                           }),
            m_missing.end());
        return m_missing.isEmpty();
    }

    bool needed_found() const { return !m_missing.contains(m_needed); }

private:
    QString m_device;
    QString m_needed;
    QStringList m_missing;
    QString m_text;
};

} // namespace

SlewRateAnswer SlewRateQuery::run(const SocketAddress &address, const QByteArray &query,
                                  const QString &device, const QStringList &properties,
                                  double time_limit)
{
    SlewRateAnswer answer;
    OneShotSocket socket;
    answer.error = socket.connect_to(address);
    if (answer.error.isEmpty())
        answer.error = socket.send_all(query);
    if (!answer.error.isEmpty())
        return answer;
    answer.sent = true;

    MissingDefinitions missing(device, properties);
    const auto start = std::chrono::steady_clock::now();
    double limit = time_limit;
    while (seconds_since(start) < limit) {
        const int previousSize = answer.bytes.size();
        // Never past the cap, so a closing tag beyond it does not count.
        const int wanted = qMin(RECEIVE_CHUNK, MAX_ANSWER_BYTES - previousSize);
        // Never waits past the limit, which the definition just found may have shortened.
        const int wait_ms = int(std::ceil((limit - seconds_since(start)) * 1000));
        const auto status = socket.receive(answer.bytes, wanted, answer.error, wait_ms);
        if (status == OneShotSocket::Received::TimedOut)
            continue;
        if (status != OneShotSocket::Received::Data)
            break;
        if (missing.all_found(answer.bytes, previousSize))
            break;
        if (missing.needed_found())
            limit = qMin(limit, seconds_since(start) + FOLLOWER_WAIT);
        if (answer.bytes.size() >= MAX_ANSWER_BYTES) {
            answer.error = QStringLiteral("answer exceeds %1 bytes without a complete definition")
                               .arg(MAX_ANSWER_BYTES);
            break;
        }
    }
    return answer;
}
