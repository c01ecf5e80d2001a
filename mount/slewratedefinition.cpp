#include "slewratedefinition.h"

#include "definitionsearch.h"

#include <QXmlStreamReader>

namespace {

const QChar ELLIPSIS(0x2026);

// A NUL is never valid in XML, and Qt would end the text at the first one.
int sequence_length(uchar lead)
{
    if (lead == 0)
        return 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Second-byte limits exclude overlong forms, surrogates and code points past U+10FFFF.
bool valid_sequence(const uchar *p, int length)
{
    uchar low = 0x80, high = 0xBF;
    if (p[0] == 0xE0)
        low = 0xA0;
    else if (p[0] == 0xED)
        high = 0x9F;
    else if (p[0] == 0xF0)
        low = 0x90;
    else if (p[0] == 0xF4)
        high = 0x8F;
    if (length > 1 && (p[1] < low || p[1] > high))
        return false;
    for (int i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return false;
    return true;
}

// UTF-8 decoding that drops every byte which is not part of a valid sequence.
QString decode_dropping_invalid(const QByteArray &bytes)
{
    QByteArray clean;
    clean.reserve(bytes.size());
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const int size = bytes.size();
    for (int i = 0; i < size;) {
        const int length = sequence_length(data[i]);
        if (length > 0 && i + length <= size && valid_sequence(data + i, length)) {
            clean.append(bytes.constData() + i, length);
            i += length;
        } else {
            ++i;
        }
    }
    return QString::fromUtf8(clean);
}

// Shortened visibly, and never between the two halves of a surrogate pair.
QString capped_label(const QString &label, int &shortened)
{
    if (label.size() <= SlewRateDefinition::MAX_LABEL_LENGTH)
        return label;
    ++shortened;
    int keep = SlewRateDefinition::MAX_LABEL_LENGTH - 1;
    if (label.at(keep).isLowSurrogate())
        --keep;
    return label.left(keep) + ELLIPSIS;
}

QString xml_error(const QXmlStreamReader &xml)
{
    return QStringLiteral("%1: line %2, column %3")
        .arg(xml.errorString(), QString::number(xml.lineNumber()),
             QString::number(xml.columnNumber()));
}

// Reads to the end of the current element and returns the text directly
// inside it. A real definition is two levels deep; a deeply nested answer is
// refused early instead of making the reader keep every level.
QString read_element(QXmlStreamReader &xml)
{
    constexpr int MAX_DEPTH = 16;
    QString text;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MAX_DEPTH)
                xml.raiseError(QStringLiteral("elements nested deeper than %1").arg(MAX_DEPTH));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth == 1)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

void read_switch(QXmlStreamReader &xml, SlewRateDefinition &definition)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString text = read_element(xml);
    // A switch without a name cannot be selected; leave it out entirely.
    const QStringRef name = attributes.value(QLatin1String("name"));
    if (name.isEmpty())
        return;
    // The name goes back to the server on every wheel step and cannot be shortened.
    if (name.size() > SlewRateDefinition::MAX_NAME_LENGTH) {
        ++definition.long_names;
        return;
    }
    if (definition.names.size() >= SlewRateDefinition::MAX_RATES) {
        ++definition.extra_rates;
        return;
    }
    const QStringRef label = attributes.value(QLatin1String("label"));
    if (text.trimmed().toLower() == QLatin1String("on"))
        definition.on_index = definition.names.size();
    definition.names.append(name.toString());
    definition.labels.append(
        capped_label((label.isEmpty() ? name : label).toString(), definition.shortened_labels));
}

} // namespace

SlewRateDefinition SlewRateDefinition::parse(const QByteArray &answer, QString &error,
                                             const QString &property)
{
    SlewRateDefinition definition;
    const QString matched = find_definition(decode_dropping_invalid(answer), property);
    if (matched.isEmpty())
        return definition;

    QXmlStreamReader xml(matched);
    xml.readNextStartElement();
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("defSwitch"))
            read_switch(xml, definition);
        else
            read_element(xml);
    }
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError()) {
        error = xml_error(xml);
        return {};
    }
    return definition;
}

QStringList SlewRateDefinition::cap_notices() const
{
    QStringList lines;
    if (shortened_labels > 0)
        lines.append(QStringLiteral("Túl hosszú Slew Rate címke rövidítve %1 karakterre (%2 db).")
                         .arg(MAX_LABEL_LENGTH)
                         .arg(shortened_labels));
    if (long_names > 0)
        lines.append(QStringLiteral("Túl hosszú nevű Slew Rate kihagyva (%1 db, legfeljebb %2 "
                                    "karakter használható).")
                         .arg(long_names)
                         .arg(MAX_NAME_LENGTH));
    if (extra_rates > 0)
        lines.append(QStringLiteral("Túl sok Slew Rate (%1), csak az első %2 használata.")
                         .arg(MAX_RATES + extra_rates)
                         .arg(MAX_RATES));
    return lines;
}
