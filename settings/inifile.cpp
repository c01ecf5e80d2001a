#include "inifile.h"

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

std::optional<QString> decode_utf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return std::nullopt;
    return text;
}

} // namespace

IniFile IniFile::parse(const QByteArray &bytes)
{
    IniFile ini;
    for (QByteArray raw : bytes.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const auto line = decode_utf8(raw);
        if (line)
            ini.read_line(*line);
        else
            ini.m_key.clear();
    }
    return ini;
}

void IniFile::read_line(const QString &line)
{
    const QString stripped = line.trimmed();
    const int indent = indent_of(line);
    if (stripped.isEmpty() || stripped.startsWith(QLatin1Char('#')) ||
        stripped.startsWith(QLatin1Char(';'))) {
        if (stripped.isEmpty())
            m_key.clear();
        return;
    }
    if (!m_key.isEmpty() && indent > m_keyIndent) {
        QString &value = m_sections[m_section][m_key];
        value += QLatin1Char('\n') + stripped;
        return;
    }
    m_key.clear();
    const int close = stripped.indexOf(QLatin1Char(']'));
    if (stripped.startsWith(QLatin1Char('[')) && close > 1) {
        m_section = stripped.mid(1, close - 1);
        m_sections[m_section];
        return;
    }
    const int equals = stripped.indexOf(QLatin1Char('='));
    const int colon = stripped.indexOf(QLatin1Char(':'));
    const int split = (equals < 0) ? colon : (colon < 0 ? equals : qMin(equals, colon));
    const QString key = stripped.left(qMax(split, 0)).trimmed().toLower();
    if (split <= 0 || key.isEmpty() || m_section.isEmpty())
        return;
    m_sections[m_section][key] = stripped.mid(split + 1).trimmed();
    m_key = key;
    m_keyIndent = indent;
}

bool IniFile::hasSection(const QString &section) const
{
    return section != DEFAULT_SECTION && m_sections.contains(section);
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    if (!hasSection(section))
        return std::nullopt;
    const QString lowered = key.toLower();
    const auto entries = m_sections.value(section);
    if (entries.contains(lowered))
        return entries.value(lowered);
    const auto defaults = m_sections.value(DEFAULT_SECTION);
    if (defaults.contains(lowered))
        return defaults.value(lowered);
    return std::nullopt;
}
