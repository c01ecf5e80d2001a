#include "mount/indi/slewratedefinition.h"

#include "mount/indi/answertext.h"
#include "mount/indi/definitionsearch.h"

#include <QXmlStreamReader>

namespace {

const QChar ELLIPSIS(0x2026);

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
                                             const QString &property, const QString &device)
{
    SlewRateDefinition definition;
    const QString matched = find_definition(decode_answer_text(answer), property, device);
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
