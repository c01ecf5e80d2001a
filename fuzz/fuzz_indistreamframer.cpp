// Any bytes, as the INDI stream the mount watch reads, through the framer whole and cut into
// chunks: where the cuts fall changes nothing; every message handed on is well-formed UTF-8 XML
// on its own, one element that the filter wanted; nothing shorter than the limit ends the stream;
// and when the bytes are well-formed XML elements one after another (with none of the breaks the
// framer picks the stream up at), the framer hands on just the wanted ones, as an XML reader
// reads them.
#include "fuzzcheck.h"
#include "indimessagetags.h"
#include "mount/indi/indistreamframer.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// An element is wanted unless it carries an attribute "x": both kinds are easy to come by.
bool wanted(const QString &, const QXmlStreamAttributes &attributes)
{
    return !attributes.hasAttribute(QLatin1String("x"));
}

struct Framed
{
    QList<QByteArray> messages;
    QString error;
    quint64 unreadable = 0;
    bool operator==(const Framed &other) const
    {
        return messages == other.messages && error == other.error && unreadable == other.unreadable;
    }
};

Framed frame(const QByteArray &bytes, int chunk)
{
    IndiStreamFramer framer(wanted);
    Framed framed;
    for (int at = 0; at < bytes.size() && framed.error.isEmpty(); at += chunk)
        framed.error = framer.feed(bytes.mid(at, chunk), framed.messages);
    framed.unreadable = framer.unreadable();
    return framed;
}

// The element the reader stands on, with all it holds, written out again in one way.
void copy_element(QXmlStreamReader &xml, QXmlStreamWriter &writer)
{
    int depth = 0;
    do {
        writer.writeCurrentToken(xml);
        if (xml.isStartElement())
            ++depth;
        else if (xml.isEndElement())
            --depth;
    } while (depth > 0 && !xml.atEnd() && (xml.readNext(), true));
}

QByteArray normal_form(const QByteArray &message)
{
    QXmlStreamReader xml(message);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    if (xml.readNextStartElement())
        copy_element(xml, writer);
    check(!xml.hasError());
    return out;
}

// The wanted top-level elements of a stream that is well-formed XML, each in its normal form;
// false when the stream is not, or holds what the framer takes for a broken message: an INDI
// message inside another, or an element inside one of the same name, or a character that the
// framer's decoding replaces (Qt's reader lets some pass in names).
bool read_as_xml(const QByteArray &bytes, QList<QByteArray> &expected)
{
    if (IndiStreamFramer::decode_leniently(bytes).contains(QChar::ReplacementCharacter))
        return false;
    QXmlStreamReader xml(QByteArray("<r>") + bytes + QByteArray("</r>"));
    if (!xml.readNextStartElement())
        return false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString top = xml.qualifiedName().toString();
        const bool keep = wanted(xml.name().toString(), xml.attributes());
        QByteArray out;
        QXmlStreamWriter writer(&out);
        int depth = 0;
        do {
            if (xml.hasError())
                return false;
            if (xml.isStartElement()) {
                if (depth > 0 &&
                    (is_message_tag(xml.qualifiedName()) || xml.qualifiedName() == top))
                    return false;
                ++depth;
            } else if (xml.isEndElement()) {
                --depth;
            }
            writer.writeCurrentToken(xml);
        } while (depth > 0 && !xml.atEnd() && (xml.readNext(), true));
        if (keep)
            expected.append(out);
    }
    return !xml.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int chunk = 1 + data[0] % 97;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size) - 1);

    const Framed whole = frame(bytes, qMax(1, bytes.size()));
    check(frame(bytes, chunk) == whole);
    if (bytes.size() <= IndiStreamFramer::MAX_MESSAGE_BYTES)
        check(whole.error.isEmpty());
    for (const QByteArray &message : whole.messages) {
        check(message.size() <= 3 * IndiStreamFramer::MAX_MESSAGE_BYTES);
        check(QString::fromUtf8(message).toUtf8() == message);
        QXmlStreamReader xml(message);
        check(xml.readNextStartElement() && wanted(xml.name().toString(), xml.attributes()));
        while (!xml.atEnd())
            xml.readNext();
        check(!xml.hasError());
    }

    QList<QByteArray> expected;
    if (read_as_xml(bytes, expected)) {
        QList<QByteArray> framed;
        for (const QByteArray &message : whole.messages)
            framed.append(normal_form(message));
        check(framed == expected);
        check(whole.unreadable == 0);
    }
    return 0;
}
