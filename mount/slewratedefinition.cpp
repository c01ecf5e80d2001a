#include "slewratedefinition.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

int sequence_length(uchar lead)
{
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

QString find_definition(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("<defSwitchVector[^>]*name=\"TELESCOPE_SLEW_RATE\".*?</defSwitchVector>"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(text).captured(0);
}

QString xml_error(const QXmlStreamReader &xml)
{
    return QStringLiteral("%1: line %2, column %3")
        .arg(xml.errorString(), QString::number(xml.lineNumber()),
             QString::number(xml.columnNumber()));
}

void read_switch(QXmlStreamReader &xml, SlewRateDefinition &definition)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
    // A switch without a name cannot be selected; leave it out entirely.
    if (!attributes.hasAttribute(QLatin1String("name")))
        return;
    const QString name = attributes.value(QLatin1String("name")).toString();
    const QString label = attributes.value(QLatin1String("label")).toString();
    if (text.trimmed().toLower() == QLatin1String("on"))
        definition.on_index = definition.names.size();
    definition.names.append(name);
    definition.labels.append(label.isEmpty() ? name : label);
}

} // namespace

SlewRateDefinition SlewRateDefinition::parse(const QByteArray &answer, QString &error)
{
    SlewRateDefinition definition;
    const QString matched = find_definition(decode_dropping_invalid(answer));
    if (matched.isEmpty())
        return definition;

    QXmlStreamReader xml(matched);
    xml.readNextStartElement();
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("defSwitch"))
            read_switch(xml, definition);
        else
            xml.skipCurrentElement();
    }
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError()) {
        error = xml_error(xml);
        return {};
    }
    return definition;
}
