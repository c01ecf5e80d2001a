/*
 * Turns a stream of bytes that arrives in arbitrary pieces into separate XML messages. feed() runs
 * a pull parser over the bytes and tracks how deep it is; an element opening at depth 0 starts a
 * message, and wanted() decides there whether a writer is made for it. copy_token() passes tokens
 * to that writer until the matching end tag, where end_message() hands over the text. Parser,
 * depth and writer outlive a call, so a message may be split across feeds.
 */
#include "indistreamframer.h"

#include <utility>

IndiStreamFramer::IndiStreamFramer(QString device, QSet<QString> properties)
    : m_device(std::move(device)), m_properties(std::move(properties))
{
    // The stream has no root element of its own; give it one.
    m_reader.addData(QByteArrayLiteral("<indi>"));
    // Both reads consume the added root here, so that in feed() depth 0 means directly below it.
    // Left unread, <indi> would itself be taken for the first message.
    m_reader.readNext(); // StartDocument
    m_reader.readNext(); // <indi>
}

bool IndiStreamFramer::wanted() const
{
    const QXmlStreamAttributes attributes = m_reader.attributes();
    if (attributes.value(QLatin1String("device")) != m_device)
        return false;
    const QStringRef tag = m_reader.name();
    return tag == QLatin1String("message") || tag == QLatin1String("delProperty") ||
           m_properties.contains(attributes.value(QLatin1String("name")).toString());
}

void IndiStreamFramer::copy_token()
{
    if (m_writer)
        m_writer->writeCurrentToken(m_reader);
}

void IndiStreamFramer::end_message(QList<QByteArray> &messages)
{
    if (m_writer)
        messages.append(m_message);
    // The writer writes into m_message, so it goes first. Having no writer is also what makes
    // copy_token() skip an unwanted message.
    m_writer.reset();
    m_message.clear();
    // Skipped messages move the boundary too, so a long run of them does not add up to the size
    // limit.
    m_boundary = m_added;
}

QString IndiStreamFramer::feed(const QByteArray &bytes, QList<QByteArray> &messages)
{
    m_reader.addData(bytes);
    m_added += bytes.size();
    while (!m_reader.atEnd()) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The test sees the depth before the increment: 0 for a message's own element, 1 or
            // more for its children, which share the writer already made.
            if (m_depth++ == 0 && wanted())
                m_writer = std::make_unique<QXmlStreamWriter>(&m_message);
            copy_token();
            break;
        case QXmlStreamReader::EndElement:
            // The end tag is copied before the depth drops, while the writer still exists. A depth
            // of -1 means that the added root itself was closed.
            copy_token();
            if (--m_depth == 0)
                end_message(messages);
            else if (m_depth < 0)
                return QStringLiteral("the server closed the stream");
            break;
        case QXmlStreamReader::Invalid:
            break;
        default:
            if (m_depth > 0)
                copy_token();
            break;
        }
    }
    // A premature end just means that the bytes ran out in mid-stream; the parser resumes after
    // the next addData().
    if (m_reader.hasError() && m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("unreadable XML from the server: %1").arg(m_reader.errorString());
    if (m_added - m_boundary > MAX_MESSAGE_BYTES)
        return QStringLiteral("a message from the server is longer than %1 bytes")
            .arg(MAX_MESSAGE_BYTES);
    return {};
}
