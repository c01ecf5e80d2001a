// Any file bytes: the reader never fails, and every value it gives is made of
// trimmed lines, all but the first non-empty (continuations).
#include "fuzzcheck.h"
#include "settings/inifile.h"

#include <QStringList>

namespace {

void check_value(const std::optional<QString> &value)
{
    if (!value)
        return;
    const QStringList lines = value->split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        check(lines.at(i) == lines.at(i).trimmed());
        check(i == 0 || !lines.at(i).isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const IniFile ini =
        IniFile::parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    for (const char *section : {"Settings", "DEFAULT", "s"}) {
        for (const char *key : {"device_name", "external_mouse_path", "k"})
            check_value(ini.value(QString::fromLatin1(section), QString::fromLatin1(key)));
    }
    check(!ini.has_section(QStringLiteral("DEFAULT")));
    return 0;
}
