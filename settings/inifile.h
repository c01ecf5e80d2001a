#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// A lenient INI reader: sections are case-sensitive, keys are not; key and
// value are split at the first "=" or ":"; whole-line comments start with "#"
// or ";"; a deeper-indented line continues the value above it. Lines it
// cannot make sense of (garbage, keys before any section, text that is not
// UTF-8) are skipped so that the rest of the file still counts; a repeated
// key or section takes the last value. A file larger than MAX_FILE_BYTES is
// no settings file of ours and reads as empty.
class IniFile final
{
public:
    static constexpr int MAX_FILE_BYTES = 4 * 1024 * 1024;

    static IniFile parse(const QByteArray &bytes);

    bool has_section(const QString &section) const;
    // The DEFAULT section supplies keys missing from an existing section.
    std::optional<QString> value(const QString &section, const QString &key) const;

private:
    void read_line(const QString &line);

    QHash<QString, QHash<QString, QString>> m_sections;
    // The section that key lines go to, and the value a continuation line
    // extends. Held directly: looking a long section name and key up again
    // for each line made reading quadratic.
    QHash<QString, QString> *m_section = nullptr;
    QString *m_continued = nullptr;
    int m_key_indent = 0;
};
