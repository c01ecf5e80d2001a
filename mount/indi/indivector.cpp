/*
 * Turns one INDI message into an IndiVector and answers questions about it. read checks the whole
 * text and lets read_into take the top element's attributes and its direct children; text_inside
 * consumes each child to its end. The tag tests then go by prefix, and text_of looks a child up by
 * name.
 */
#include "mount/indi/indivector.h"

#include <QXmlStreamReader>

namespace {

QString attribute(const QXmlStreamAttributes &attributes, const char *name)
{
    return attributes.value(QLatin1String(name)).toString();
}

// Reads to the end of the element the reader stands on; keeps only the text directly inside it,
// so deeper elements cost no more than passing over them.
QString text_inside(QXmlStreamReader &xml)
{
    // Text on both sides of a deeper element is joined: <a>x<b>y</b>z</a> gives "xz".
    QString text;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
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
    return text.trimmed();
}

} // namespace

// error is written only on failure, so it must come in empty. The vector returned with an error
// may be half filled.
IndiVector IndiVector::read(const QString &message, QString &error)
{
    IndiVector vector;
    QXmlStreamReader xml(message);
    if (xml.readNextStartElement())
        read_into(xml, vector);
    // Whatever follows must be well-formed too.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        error = QStringLiteral("%1: line %2, column %3")
                    .arg(xml.errorString(), QString::number(xml.lineNumber()),
                         QString::number(xml.columnNumber()));
    return vector;
}

void IndiVector::read_into(QXmlStreamReader &xml, IndiVector &vector)
{
    vector.tag = xml.name().toString();
    const QXmlStreamAttributes attributes = xml.attributes();
    vector.device = attribute(attributes, "device");
    vector.name = attribute(attributes, "name");
    vector.state = attribute(attributes, "state");
    vector.message = attribute(attributes, "message");
    // Relies on text_inside having passed the child's end tag; the next call then finds a sibling,
    // or false at the vector's end.
    while (xml.readNextStartElement()) {
        Element element;
        element.tag = xml.name().toString();
        element.name = attribute(xml.attributes(), "name");
        element.label = attribute(xml.attributes(), "label");
        element.text = text_inside(xml);
        vector.elements.append(element);
    }
}

bool IndiVector::is_definition_tag(const QString &tag)
{
    return tag.startsWith(QLatin1String("def"));
}

bool IndiVector::is_update() const
{
    return tag.startsWith(QLatin1String("set"));
}

std::optional<QString> IndiVector::text_of(const QString &element) const
{
    // Searched from the back, so the last of several elements with one name wins. An element
    // without text gives an empty string, an absent one nullopt.
    for (auto it = elements.crbegin(); it != elements.crend(); ++it)
        if (it->name == element)
            return it->text;
    return std::nullopt;
}
