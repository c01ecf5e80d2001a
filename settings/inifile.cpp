/*
 * Reads INI text leniently into a hash of sections. parse() cuts the bytes into lines, decodes
 * each by itself and passes it to read_line(), which remembers the current section and the value
 * that may still be continued. value() then looks keys up in lower case, the form in which they
 * were stored.
 */
#include "settings/inifile.h"

#include <QTextCodec>

namespace {

const QString DEFAULT_SECTION = QStringLiteral("DEFAULT");

int indent_of(const QString &line)
{
    int i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    return i;
}

std::optional<QString> decode_utf8(const char *bytes, int size)
{
    static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(bytes, size, &state);
    // remainingChars catches a multi-byte character cut off by the end of the line, which is not
    // counted as invalid.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return std::nullopt;
    return text;
}

} // namespace

IniFile IniFile::parse(const QByteArray &bytes)
{
    IniFile ini;
    if (bytes.size() > MAX_FILE_BYTES)
        return ini;
    for (int start = 0; start < bytes.size();) {
        int end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        // Leaves out the carriage return of a Windows line ending; the start check keeps an empty
        // line from looking at the byte before it.
        const int length = end - start - (end > start && bytes.at(end - 1) == '\r' ? 1 : 0);
        const auto line = decode_utf8(bytes.constData() + start, length);
        // An undecodable line also ends the value above, so that an indented line after it is not
        // joined across the gap.
        if (line)
            ini.read_line(*line);
        else
            ini.m_continued = nullptr;
        start = end + 1;
    }
    // Both point into this object's own hashes; in a copy they would still refer to the original.
    ini.m_section = nullptr;
    ini.m_continued = nullptr;
    return ini;
}

void IniFile::read_line(const QString &line)
{
    const QString stripped = line.trimmed();
    const int indent = indent_of(line);
    if (stripped.isEmpty() || stripped.startsWith(QLatin1Char('#')) ||
        stripped.startsWith(QLatin1Char(';'))) {
        // A blank line ends a continued value, but a comment does not: the value may go on below
        // it.
        if (stripped.isEmpty())
            m_continued = nullptr;
        return;
    }
    // Indentation is measured against the key's own. Below a key at indent 2, a line at indent 4
    // continues the value and one at indent 2 is read afresh.
    if (m_continued && indent > m_key_indent) {
        m_continued->append(QLatin1Char('\n')).append(stripped);
        return;
    }
    m_continued = nullptr;
    const int close = stripped.indexOf(QLatin1Char(']'));
    // A section name needs at least one character: [a] has its bracket at 2, while [] has it at 1
    // and is no header. Text after the bracket is ignored.
    if (stripped.startsWith(QLatin1Char('[')) && close > 1) {
        m_section = &m_sections[stripped.mid(1, close - 1)];
        return;
    }
    const int equals = stripped.indexOf(QLatin1Char('='));
    const int colon = stripped.indexOf(QLatin1Char(':'));
    // The earlier separator wins, and -1 means there is none. In path = C:\x the equals sign at 5
    // comes before the colon at 8, so the value keeps its colon.
    const int split = (equals < 0) ? colon : (colon < 0 ? equals : qMin(equals, colon));
    const QString key = stripped.left(qMax(split, 0)).trimmed().toLower();
    if (split <= 0 || key.isEmpty() || !m_section)
        return;
    QString &value = (*m_section)[key];
    value = stripped.mid(split + 1).trimmed();
    // The pointer stays good because a line that could insert another key or section clears it
    // first.
    m_continued = &value;
    m_key_indent = indent;
}

bool IniFile::has_section(const QString &section) const
{
    // DEFAULT is only a source of fallbacks, so asking for it by name finds nothing.
    return section != DEFAULT_SECTION && m_sections.contains(section);
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    if (!has_section(section))
        return std::nullopt;
    const QString lowered = key.toLower();
    const auto entries = m_sections.value(section);
    // A key present in the section wins even when its value is empty.
    if (entries.contains(lowered))
        return entries.value(lowered);
    const auto defaults = m_sections.value(DEFAULT_SECTION);
    if (defaults.contains(lowered))
        return defaults.value(lowered);
    return std::nullopt;
}
