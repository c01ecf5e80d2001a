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
// key or section takes the last value.
class IniFile final
{
public:
    static IniFile parse(const QByteArray &bytes);

    bool hasSection(const QString &section) const;
    // The DEFAULT section supplies keys missing from an existing section.
    std::optional<QString> value(const QString &section, const QString &key) const;

private:
    void read_line(const QString &line);

    QHash<QString, QHash<QString, QString>> m_sections;
    QString m_section;
    QString m_key; // the key whose value a continuation line extends
    int m_keyIndent = 0;
};
