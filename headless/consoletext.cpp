#include "headless/consoletext.h"

#include "common/consoleline.h"

QString ConsoleText::plain(const QString &line)
{
    QString text;
    text.reserve(qMin(line.size(), MAX_LINE_CHARS + 1));
    for (const QChar c : line) {
        if (text.size() > MAX_LINE_CHARS)
            break;
        // Format characters include the bidirectional overrides that reorder what a terminal
        // shows; a lone surrogate cannot be written out.
        const bool hidden =
            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
        text += hidden ? QChar(QLatin1Char(' ')) : c;
    }
    // A pair cut in two would leave half a character.
    if (text.size() > MAX_LINE_CHARS) {
        text.truncate(MAX_LINE_CHARS - 1);
        if (!text.isEmpty() && QChar(text.back()).isHighSurrogate())
            text.chop(1);
        text += QChar(0x2026);
    }
    return text;
}

void ConsoleText::say(const QString &line)
{
    print_console_line(plain(line));
}
