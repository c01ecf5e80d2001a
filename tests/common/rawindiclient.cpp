/*
 * Talks INDI over a blocking-style QTcpSocket that needs no event loop: bytes arrive only while
 * wait_for_state() or read_for() runs. Each read appends to m_pending, cuts off the complete
 * vectors and parses them into m_updates, which only grows, so an index returned by
 * wait_for_state() stays valid as a starting point for later calls. open() comes first, as it sets
 * the time from which received_ms counts.
 */
#include "rawindiclient.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <utility>

RawIndiClient::RawIndiClient(QString device) : m_device(std::move(device)) {}

bool RawIndiClient::open(quint16 port)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    if (!m_socket.waitForConnected(2000))
        return false;
    m_opened_ms = QDateTime::currentMSecsSinceEpoch();
    _send(QStringLiteral("<getProperties version=\"1.7\" device=\"%1\"/>\n")
              .arg(m_device.toHtmlEscaped())
              .toUtf8());
    return true;
}

// Only the device name is escaped; property and element go into the XML as given, so they must not
// hold markup characters.
void RawIndiClient::send_number(const QString &property, const QString &element, double value)
{
    _send(QStringLiteral("<newNumberVector device=\"%1\" name=\"%2\">"
                         "<oneNumber name=\"%3\">%4</oneNumber></newNumberVector>\n")
              .arg(m_device.toHtmlEscaped(), property, element, QString::number(value))
              .toUtf8());
}

void RawIndiClient::send_switch(const QString &property, const QString &element)
{
    _send(QStringLiteral("<newSwitchVector device=\"%1\" name=\"%2\">"
                         "<oneSwitch name=\"%3\">On</oneSwitch></newSwitchVector>\n")
              .arg(m_device.toHtmlEscaped(), property, element)
              .toUtf8());
}

void RawIndiClient::_send(const QByteArray &xml)
{
    m_socket.write(xml);
    // write() only queues the bytes in the socket; this wait pushes them out, since no event loop
    // is there to do it.
    m_socket.waitForBytesWritten(2000);
}

int RawIndiClient::wait_for_state(const QString &property, const QString &state, int from,
                                  int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    // Stored updates are checked before the clock and before any read, so a match already received
    // is found even with a timeout of 0. With from = 3 and 5 updates, indexes 3 and 4 are tested
    // first; checked then stays at 5, and later rounds look only at new ones.
    for (int checked = from;; _read(100)) {
        for (; checked < m_updates.size(); ++checked) {
            if (m_updates.at(checked).property == property && m_updates.at(checked).state == state)
                return checked;
        }
        if (timer.elapsed() >= timeout_ms)
            return -1;
    }
}

void RawIndiClient::read_for(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The wait shrinks to the time left, and is at least 1 ms because the clock may pass the limit
    // between the two calls to elapsed().
    while (timer.elapsed() < milliseconds)
        _read(int(qMax<qint64>(1, milliseconds - timer.elapsed())));
}

bool RawIndiClient::_read(int timeout_ms)
{
    if (!m_socket.bytesAvailable() && !m_socket.waitForReadyRead(timeout_ms))
        return false;
    m_pending += m_socket.readAll();
    // Whole messages only: up to the end of the last complete vector.
    static const QRegularExpression vector_end(QStringLiteral("</\\w+Vector>"));
    // Latin-1 maps each byte to one character, so a match position is also a byte offset. If
    // m_pending holds "</setNumberVector><setSw", cut is 18 and "<setSw" stays for the next read.
    // With no complete vector cut stays -1 and everything waits.
    int cut = -1;
    for (auto it = vector_end.globalMatch(QString::fromLatin1(m_pending)); it.hasNext();)
        cut = it.next().capturedEnd();
    if (cut > 0) {
        // The server's messages follow one another without a common root, which an XML document
        // must have, so they are wrapped in one.
        _parse(QByteArrayLiteral("<stream>") + m_pending.left(cut) +
               QByteArrayLiteral("</stream>"));
        m_pending.remove(0, cut);
    }
    return true;
}

// Keeps def*Vector and set*Vector of our device.
void RawIndiClient::_parse(const QByteArray &messages)
{
    QXmlStreamReader xml(messages);
    xml.readNextStartElement();
    while (xml.readNextStartElement()) {
        const QStringRef tag = xml.name();
        const bool vector =
            (tag.startsWith(QLatin1String("def")) || tag.startsWith(QLatin1String("set"))) &&
            tag.endsWith(QLatin1String("Vector"));
        if (!vector || xml.attributes().value(QLatin1String("device")) != m_device) {
            // Consumes the element with its children; otherwise the loop would step into them and
            // take them for messages.
            xml.skipCurrentElement();
            continue;
        }
        Update update;
        update.property = xml.attributes().value(QLatin1String("name")).toString();
        update.state = xml.attributes().value(QLatin1String("state")).toString();
        while (xml.readNextStartElement()) {
            const QString element = xml.attributes().value(QLatin1String("name")).toString();
            update.elements.insert(element, xml.readElementText().trimmed());
        }
        update.received_ms = elapsed_ms();
        m_updates.append(update);
    }
}

QStringList RawIndiClient::states(const QString &property, int from) const
{
    QStringList states;
    for (int i = from; i < m_updates.size(); ++i) {
        if (m_updates.at(i).property == property)
            states.append(m_updates.at(i).state);
    }
    return states;
}

QString RawIndiClient::last_value(const QString &property, const QString &element) const
{
    // Searched from the newest backwards, and updates that lack the element are passed over, since
    // a message may carry only some elements of its property.
    for (int i = m_updates.size() - 1; i >= 0; --i) {
        if (m_updates.at(i).property == property && m_updates.at(i).elements.contains(element))
            return m_updates.at(i).elements.value(element);
    }
    return {};
}

qint64 RawIndiClient::elapsed_ms() const
{
    return QDateTime::currentMSecsSinceEpoch() - m_opened_ms;
}
