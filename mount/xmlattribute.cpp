/*
 * Escapes a value for use as an XML attribute and puts quotes around it, preferring double quotes.
 */
#include "xmlattribute.h"

QString quote_xml_attribute(const QString &value)
{
    QString text = value;
    // The ampersand goes first; later it would escape the entities added here, turning &lt; into
    // &amp;lt;. Line breaks and tabs become character references because an XML parser reads raw
    // ones in an attribute as spaces.
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('\n'), QLatin1String("&#10;"))
        .replace(QLatin1Char('\r'), QLatin1String("&#13;"))
        .replace(QLatin1Char('\t'), QLatin1String("&#9;"));

    const bool hasDouble = text.contains(QLatin1Char('"'));
    if (!hasDouble)
        return QLatin1Char('"') + text + QLatin1Char('"');
    if (!text.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    // Needed only when both kinds of quote occur: a"b'c becomes "a&quot;b'c".
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}
