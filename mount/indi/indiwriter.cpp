/*
 * Builds the XML text of each INDI request from element names in IndiNames and the caller's
 * device, property and element names. The helpers attribute() and empty_element() hold the shared
 * syntax, and quote_xml_attribute() does the escaping of attribute values. Nothing is kept between
 * calls, and a finished message ends in a newline; sending it is left to the caller.
 */
#include "mount/indi/indiwriter.h"

#include "mount/indi/indinames.h"
#include "mount/indi/xmlattribute.h"

using namespace IndiNames;

namespace {

// The leading blank lets results be joined straight onto a tag name or onto each other. Only value
// is escaped: name goes in as it is, so it must already be a valid XML name.
QString attribute(const QString &name, const QString &value)
{
    return QLatin1Char(' ') + name + QLatin1Char('=') + quote_xml_attribute(value);
}

// attributes is inserted unchanged, so it must come from attribute() or be empty.
QString empty_element(const QString &tag, const QString &attributes)
{
    return QLatin1Char('<') + tag + attributes + QStringLiteral("/>\n");
}

} // namespace

QString IndiWriter::new_switch_vector(const QString &device, const QString &property,
                                      const SwitchStates &states)
{
    QString xml = QLatin1Char('<') + NEW_SWITCH_VECTOR +
                  attribute(QStringLiteral("device"), device) +
                  attribute(QStringLiteral("name"), property) + QLatin1Char('>');
    // An empty list gives a vector with no switches inside. Names go through attribute(), while
    // the On or Off between the tags is fixed text that needs no escaping.
    for (const auto &state : states) {
        xml += QLatin1Char('<') + ONE_SWITCH + attribute(QStringLiteral("name"), state.first) +
               QLatin1Char('>') + (state.second ? QStringLiteral("On") : QStringLiteral("Off")) +
               QStringLiteral("</") + ONE_SWITCH + QLatin1Char('>');
    }
    return xml + QStringLiteral("</") + NEW_SWITCH_VECTOR + QStringLiteral(">\n");
}

QString IndiWriter::new_number_vector(const QString &device, const QString &property,
                                      const QString &element, double value)
{
    // Twelve significant digits at most, with a decimal point whatever the locale:
    // 123.456789012345 is sent as 123.456789012, and 0.5 stays 0.5. From 1e12 up, the exponent
    // form is used.
    return QLatin1Char('<') + NEW_NUMBER_VECTOR + attribute(QStringLiteral("device"), device) +
           attribute(QStringLiteral("name"), property) + QStringLiteral("><") + ONE_NUMBER +
           attribute(QStringLiteral("name"), element) + QLatin1Char('>') +
           QString::number(value, 'g', 12) + QStringLiteral("</") + ONE_NUMBER +
           QStringLiteral("></") + NEW_NUMBER_VECTOR + QStringLiteral(">\n");
}

QString IndiWriter::get_properties()
{
    return empty_element(GET_PROPERTIES, attribute(QStringLiteral("version"), PROTOCOL_VERSION));
}

QString IndiWriter::get_properties(const QString &device)
{
    // An empty device would still be written as an empty attribute; asking about every device
    // takes the overload without one.
    return empty_element(GET_PROPERTIES, attribute(QStringLiteral("version"), PROTOCOL_VERSION) +
                                             attribute(QStringLiteral("device"), device));
}

QString IndiWriter::get_properties(const QString &device, const QString &property)
{
    return empty_element(GET_PROPERTIES, attribute(QStringLiteral("version"), PROTOCOL_VERSION) +
                                             attribute(QStringLiteral("device"), device) +
                                             attribute(QStringLiteral("name"), property));
}

QString IndiWriter::enable_blob(const QString &device, const QString &when)
{
    // when stands between the tags, not in an attribute, so it is escaped as text and gets no
    // quotes.
    return QLatin1Char('<') + ENABLE_BLOB + attribute(QStringLiteral("device"), device) +
           QLatin1Char('>') + when.toHtmlEscaped() + QStringLiteral("</") + ENABLE_BLOB +
           QStringLiteral(">\n");
}

QString IndiWriter::ping_request(const QString &uid)
{
    return empty_element(PING_REQUEST, attribute(QStringLiteral("uid"), uid));
}
