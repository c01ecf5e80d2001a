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
const char *escape_for(QChar c, bool escape_double_quote)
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
        return escape_double_quote ? "&quot;" : nullptr;
    default:
        return nullptr;
    }
}

// One pass, so that a long text full of escapes stays linear. A surrogate is
// kept only as half of a pair.
QString escaped(const QString &value, bool escape_double_quote)
{
    QString text;
    text.reserve(value.size() + 2);
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            text.append(c).append(value.at(++i));
        } else if (const char *escape = escape_for(c, escape_double_quote)) {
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
    const bool has_double = value.contains(QLatin1Char('"'));
    const bool has_single = value.contains(QLatin1Char('\''));
    const QChar quote = (has_double && !has_single) ? QLatin1Char('\'') : QLatin1Char('"');
    return quote + escaped(value, has_double && has_single) + quote;
}
