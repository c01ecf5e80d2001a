#include "mount/indi/starttag.h"

#include <QXmlStreamReader>

QXmlStreamAttributes start_tag_attributes(QString tag)
{
    if (!tag.endsWith(QLatin1String("/>")))
        tag.insert(tag.size() - 1, QLatin1Char('/'));
    QXmlStreamReader xml(tag);
    if (!xml.readNextStartElement())
        return {};
    return xml.attributes();
}

int start_tag_end(const QString &text, int from)
{
    QChar quote;
    QChar previous; // the last character outside a value that is not white space
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
                previous = c;
            }
            continue;
        }
        // A quote opens a value only after "=": a stray one in a broken tag hides nothing.
        if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && previous == QLatin1Char('='))
            quote = c;
        else if (c == QLatin1Char('>'))
            return i;
        if (!c.isSpace())
            previous = c;
    }
    return -1;
}
