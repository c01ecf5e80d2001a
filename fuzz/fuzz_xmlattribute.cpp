// Any text (the input read as UTF-16, lone surrogates included): quoted into
// <a x=.../> and sent as UTF-8, it parses, and reads back as the input when
// the input holds nothing XML forbids; otherwise as the input without those.
#include "fuzzcheck.h"
#include "mount/indi/xmlattribute.h"

#include <QXmlStreamReader>

namespace {

// XML 1.0's Char production, on code points.
bool is_xml_char(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

QString xml_chars_of(const QString &text)
{
    QString kept;
    for (int i = 0; i < text.size(); ++i) {
        uint c = text.at(i).unicode();
        int units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        if (is_xml_char(c))
            kept += text.mid(i, units);
        i += units - 1;
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text(reinterpret_cast<const QChar *>(data), int(size / 2));
    const QByteArray document = "<a x=" + quote_xml_attribute(text).toUtf8() + "/>";
    QXmlStreamReader xml(document);
    check(xml.readNextStartElement());
    const QString read = xml.attributes().value(QLatin1String("x")).toString();
    while (!xml.atEnd())
        xml.readNext();
    check(!xml.hasError());
    check(read == xml_chars_of(text));
    return 0;
}
