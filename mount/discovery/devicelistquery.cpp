/*
 * Lists a server's mounts and focusers by sorting its property definitions as they stream in. run
 * makes the connection and sends the query, then passes the received chunks to a MountCollector,
 * whose framer filters start tags and returns complete vectors that feed shares out between the
 * lists. The collector also tells run whether a definition began, which renews the quiet period
 * that ends the loop. The static helpers put a whole answer through the same collector, so both
 * ways apply the same rules.
 */
#include "mount/discovery/devicelistquery.h"

#include "mount/indi/indinames.h"
#include "mount/indi/indistreamframer.h"
#include "mount/indi/indivector.h"
#include "mount/indi/indiwriter.h"
#include "mount/link/oneshotsocket.h"
#include "mount/link/serveraddress.h"

#include <QSet>
#include <chrono>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The mounts and focusers in an answer as it arrives: the devices whose definitions of
// TELESCOPE_MOTION_NS (or of a focuser's motion) are well-formed, each once, in the server's order.
class MountCollector final
{
public:
    // The filter keeps this collector's address, so the collector must stay where it was built.
    MountCollector()
        : m_framer(
              [this](const QString &tag, const QXmlStreamAttributes &attributes) {
                  if (!IndiVector::is_definition_tag(tag))
                      return false;
                  // Set before the name is looked at: a definition of any property shows that the
                  // server is still answering, and so renews the quiet period in run.
                  m_defined = true;
                  const QString name = attributes.value(QLatin1String("name")).toString();
                  // feed sorts by these same names and takes whatever is not one of the first
                  // three for a focuser's, so a name added here needs its own branch there.
                  return name == IndiNames::MOTION_NS || name == IndiNames::DRIVER_INFO ||
                         name == IndiNames::CONNECTION || is_focuser_property(name);
              },
              IndiStreamFramer::Decoding::Drop)
    {
    }

    void feed(const QByteArray &bytes)
    {
        QList<IndiVector> messages;
        m_framer.feed(bytes, messages);
        for (const IndiVector &message : qAsConst(messages)) {
            if (message.name == IndiNames::MOTION_NS)
                add(message.device, m_mounts, m_listed_mounts);
            else if (message.name == IndiNames::DRIVER_INFO)
                add_by_interface(message);
            else if (message.name == IndiNames::CONNECTION)
                note_connection(message);
            else
                add(message.device, m_focusers, m_listed_focusers);
        }
    }

    // Whether a definition began since the last call.
    bool take_defined() { return std::exchange(m_defined, false); }

    const QStringList &mounts() const { return m_mounts; }
    const QStringList &focusers() const { return m_focusers; }
    // The listed devices whose driver said it is not connected, in the lists' order.
    QStringList unconnected() const
    {
        QStringList devices;
        // The connection state is matched to the lists only here, so a CONNECTION may come before
        // or after the definition that lists its device. A device in both lists is named once.
        for (const QString &device : m_mounts + m_focusers)
            if (m_unconnected.contains(device) && !devices.contains(device))
                devices.append(device);
        return devices;
    }

private:
    static bool is_focuser_property(const QString &name)
    {
        return name == IndiNames::FOCUS_MOTION || name == IndiNames::REL_FOCUS_POSITION ||
               name == IndiNames::FOCUS_TIMER;
    }

    void add_by_interface(const IndiVector &info)
    {
        // A missing or non-numeric DRIVER_INTERFACE leaves number false, and this vector then
        // lists nothing. The value is a bit mask, so one device can join both lists.
        bool number = false;
        const unsigned interfaces =
            info.text_of(IndiNames::DRIVER_INTERFACE).value_or(QString()).toUInt(&number);
        if (!number)
            return;
        if (interfaces & IndiNames::TELESCOPE_INTERFACE)
            add(info.device, m_mounts, m_listed_mounts);
        if (interfaces & IndiNames::FOCUSER_INTERFACE)
            add(info.device, m_focusers, m_listed_focusers);
    }

    void note_connection(const IndiVector &connection)
    {
        // A vector without a CONNECT element compares unequal and counts as not connected. A later
        // vector overrides an earlier one.
        if (connection.text_of(IndiNames::CONNECT) == QLatin1String("On"))
            m_unconnected.remove(connection.device);
        else
            m_unconnected.insert(connection.device);
    }

    static void add(const QString &device, QStringList &list, QSet<QString> &listed)
    {
        if (device.isEmpty() || listed.contains(device))
            return;
        listed.insert(device);
        list.append(device);
    }

    IndiStreamFramer m_framer;
    bool m_defined = false;
    QStringList m_mounts;
    QStringList m_focusers;
    // A list's contains() made many devices quadratic.
    QSet<QString> m_listed_mounts;
    QSet<QString> m_listed_focusers;
    QSet<QString> m_unconnected;
};

} // namespace

QByteArray DeviceListQuery::query_xml()
{
    return IndiWriter::get_properties().toUtf8();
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

    // Whatever arrived before a failure still names real devices.
    MountCollector collector;
    int received = 0;
    QString receive_error;
    const auto start = Clock::now();
    auto last_definition = start;
    bool defined = false;
    while (seconds_between(start, Clock::now()) < time_limit && !(cancelled && cancelled())) {
        if (defined && seconds_between(last_definition, Clock::now()) >= QUIET_SECONDS)
            break;
        QByteArray bytes;
        const auto status = socket.receive(bytes, RECEIVE_CHUNK, receive_error);
        if (status == OneShotSocket::Received::TimedOut)
            continue;
        if (status != OneShotSocket::Received::Data)
            break;
        // Cuts the chunk at the cap: with 100 bytes left and 150 received, 100 are fed, received
        // passes the cap and the loop ends.
        collector.feed(bytes.left(MAX_ANSWER_BYTES - received));
        received += bytes.size();
        if (received >= MAX_ANSWER_BYTES)
            break;
        // Asked after feed, since it is the framer's filter that sets the flag; asking also clears
        // it for the next chunk.
        if (collector.take_defined()) {
            defined = true;
            last_definition = Clock::now();
        }
    }
    list.mounts = collector.mounts();
    list.focusers = collector.focusers();
    list.unconnected = collector.unconnected();
    return list;
}

QStringList DeviceListQuery::mounts_in(const QByteArray &answer)
{
    MountCollector collector;
    collector.feed(answer);
    return collector.mounts();
}

QStringList DeviceListQuery::focusers_in(const QByteArray &answer)
{
    MountCollector collector;
    collector.feed(answer);
    return collector.focusers();
}

QStringList DeviceListQuery::unconnected_in(const QByteArray &answer)
{
    MountCollector collector;
    collector.feed(answer);
    return collector.unconnected();
}
