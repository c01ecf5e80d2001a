/*
 * Asks a server for a few switch properties of one device and reads their definitions as the bytes
 * arrive. run connects, sends and then hands the chunks to a DefinitionReader, whose framer lets
 * through only the wanted definitions and which writes them straight into the answer it was given
 * by reference. After a chunk, run asks the reader whether everything, or at least the first
 * property, has come, and ends or shortens the wait accordingly. read takes a whole answer through
 * the same reader without a socket.
 */
#include "mount/discovery/mountsettingsquery.h"

#include "mount/indi/indinames.h"
#include "mount/indi/indistreamframer.h"
#include "mount/indi/indivector.h"
#include "mount/link/oneshotsocket.h"

#include <chrono>
#include <cmath>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The device's definitions of the properties, read from the answer as it arrives.
class DefinitionReader final
{
    Q_DISABLE_COPY_MOVE(DefinitionReader) // the framer calls back into it

public:
    // answer must outlive the reader, which keeps a reference and fills it during feed. The order
    // of properties matters: the first is the needed one.
    DefinitionReader(const QString &device, const QStringList &properties,
                     MountSettingsAnswer &answer)
        : m_properties(properties), m_answer(answer),
          m_framer(
              [device, properties](const QString &tag, const QXmlStreamAttributes &attributes) {
                  return tag == IndiNames::DEF_SWITCH_VECTOR &&
                         attributes.value(QLatin1String("device")) == device &&
                         properties.contains(attributes.value(QLatin1String("name")).toString());
              },
              IndiStreamFramer::Decoding::Drop,
              [this](const QString &, const QXmlStreamAttributes &attributes, const QString &why) {
                  // A passed-over definition is worth reporting only for the needed property, and
                  // only while no readable one has been taken.
                  if (attributes.value(QLatin1String("name")) == m_properties.value(0) &&
                      !needed_found())
                      m_answer.unreadable = why;
              })
    {
    }

    // Empty unless the answer can no longer be read.
    QString feed(const QByteArray &bytes)
    {
        QList<IndiVector> vectors;
        const QString error = m_framer.feed(bytes, vectors);
        for (const IndiVector &vector : qAsConst(vectors)) {
            // Only the first definition of a property counts.
            if (m_answer.defined.contains(vector.name))
                continue;
            m_answer.definition.read(vector);
            m_answer.defined.append(vector.name);
            if (vector.name == m_properties.value(0))
                m_answer.unreadable.clear(); // one passed over before counts no more
        }
        return error;
    }

    // An empty property list counts as found at once, so run then stops after its first readable
    // chunk.
    bool all_found() const
    {
        for (const QString &property : m_properties)
            if (!m_answer.defined.contains(property))
                return false;
        return true;
    }

    bool needed_found() const { return m_answer.defined.contains(m_properties.value(0)); }

private:
    const QStringList m_properties;
    MountSettingsAnswer &m_answer;
    IndiStreamFramer m_framer;
};

} // namespace

MountSettingsAnswer MountSettingsQuery::run(const SocketAddress &address, const QByteArray &query,
                                            const QString &device, const QStringList &properties,
                                            double time_limit)
{
    MountSettingsAnswer answer;
    OneShotSocket socket;
    answer.error = socket.connect_to(address);
    if (answer.error.isEmpty())
        answer.error = socket.send_all(query);
    if (!answer.error.isEmpty())
        return answer;
    // Set before the first receive, so a silent server can be told from one that could not be
    // reached.
    answer.sent = true;

    DefinitionReader reader(device, properties, answer);
    const auto start = std::chrono::steady_clock::now();
    double limit = time_limit;
    int received = 0;
    while (seconds_since(start) < limit) {
        QByteArray bytes;
        // Never past the cap, so a definition ending beyond it does not count.
        const int wanted = qMin(RECEIVE_CHUNK, MAX_ANSWER_BYTES - received);
        // Never waits past the limit, which the definition just found may have shortened.
        const int wait_ms = int(std::ceil((limit - seconds_since(start)) * 1000));
        const auto status = socket.receive(bytes, wanted, answer.error, wait_ms);
        if (status == OneShotSocket::Received::TimedOut)
            continue;
        if (status != OneShotSocket::Received::Data)
            break;
        received += bytes.size();
        const QString unreadable = reader.feed(bytes);
        if (!unreadable.isEmpty()) {
            answer.error = unreadable;
            break;
        }
        // Comes before the cap check, so an answer completed by its very last allowed byte is not
        // an error.
        if (reader.all_found())
            break;
        // qMin keeps later chunks from extending the wait: with a time limit of 3 s, the needed
        // definition found at 1.0 s gives a limit of 1.3 s; a chunk at 1.2 s would give 1.5 s, so
        // 1.3 s stays.
        if (reader.needed_found())
            limit = qMin(limit, seconds_since(start) + FOLLOWER_WAIT);
        // The loop must end here, as the next receive would ask for 0 bytes.
        if (received >= MAX_ANSWER_BYTES) {
            answer.error = QStringLiteral("answer exceeds %1 bytes without a complete definition")
                               .arg(MAX_ANSWER_BYTES);
            break;
        }
    }
    return answer;
}

MountSettingsAnswer MountSettingsQuery::read(const QByteArray &answer, const QString &device,
                                             const QStringList &properties)
{
    MountSettingsAnswer settings;
    DefinitionReader reader(device, properties, settings);
    settings.error = reader.feed(answer);
    return settings;
}
