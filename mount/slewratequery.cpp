/*
 * Sends one query over its own connection and gathers the reply until a closing tag arrives, the
 * size cap is reached, receiving ends or time runs out. The bytes gathered so far are returned
 * beside the error text, so a caller can get a partial answer; running out of time sets no error
 * in the loop itself.
 */
#include "slewratequery.h"

#include "oneshotsocket.h"

#include <chrono>

namespace {

const QByteArray CLOSING_TAG = QByteArrayLiteral("</defSwitchVector>");

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Looks only at the newly arrived bytes (plus a tag's length before them).
bool holds_closing_tag(const QByteArray &buffer, int previousSize)
{
    // The tag has 18 bytes, so the search backs up 17: with 100 old bytes it starts at 83, where a
    // tag completed by the first new byte would begin.
    const int from = qMax(0, previousSize - int(CLOSING_TAG.size()) + 1);
    return buffer.indexOf(CLOSING_TAG, from) >= 0;
}

} // namespace

SlewRateAnswer SlewRateQuery::run(const sockaddr_in &address, const QByteArray &query,
                                  double time_limit)
{
    SlewRateAnswer answer;
    OneShotSocket socket;
    answer.error = socket.connect_to(address);
    if (answer.error.isEmpty())
        answer.error = socket.send_all(query);
    if (!answer.error.isEmpty())
        return answer;

    // Connecting and sending are not counted against time_limit.
    const auto start = std::chrono::steady_clock::now();
    while (seconds_since(start) < time_limit) {
        const int previousSize = answer.bytes.size();
        // Never past the cap, so a closing tag beyond it does not count.
        const int wanted = qMin(RECEIVE_CHUNK, MAX_ANSWER_BYTES - previousSize);
        const auto status = socket.receive(answer.bytes, wanted, answer.error);
        if (status == OneShotSocket::Received::TimedOut)
            continue;
        if (status != OneShotSocket::Received::Data)
            break;
        // Tested before the cap, so a tag ending exactly at the cap still counts as complete.
        if (holds_closing_tag(answer.bytes, previousSize))
            break;
        if (answer.bytes.size() >= MAX_ANSWER_BYTES) {
            answer.error = QStringLiteral("answer exceeds %1 bytes without a complete definition")
                               .arg(MAX_ANSWER_BYTES);
            break;
        }
    }
    return answer;
}
