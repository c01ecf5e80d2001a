#include "mount/indi/xmlattribute.h"

namespace {

bool allowed_in_xml(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x20)
        return u == '\t' || u == '\n' || u == '\r';
    return u != 0xFFFE && u != 0xFFFF;
}

// The escape for a character that cannot stand as it is, or null.
const char *escape_for(QChar c, bool escapeDoubleQuote)
{
    switch (c.unicode()) {
    case '&':
        return "&amp;";
    case '>':
        return "&gt;";
    case '<':
        return "&lt;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    case '\t':
        return "&#9;";
    case '"':
        return escapeDoubleQuote ? "&quot;" : nullptr;
    default:
        return nullptr;
    }
}

// One pass, so that a long text full of escapes stays linear. A surrogate is
// kept only as half of a pair.
QString escaped(const QString &value, bool escapeDoubleQuote)
{
    QString text;
    text.reserve(value.size() + 2);
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            text.append(c).append(value.at(++i));
        } else if (const char *escape = escape_for(c, escapeDoubleQuote)) {
            text.append(QLatin1String(escape));
        } else if (!c.isSurrogate() && allowed_in_xml(c)) {
            text.append(c);
        }
    }
    return text;
}

} // namespace

QString quote_xml_attribute(const QString &value)
{
    const bool hasDouble = value.contains(QLatin1Char('"'));
    const bool hasSingle = value.contains(QLatin1Char('\''));
    const QChar quote = (hasDouble && !hasSingle) ? QLatin1Char('\'') : QLatin1Char('"');
    return quote + escaped(value, hasDouble && hasSingle) + quote;
}
