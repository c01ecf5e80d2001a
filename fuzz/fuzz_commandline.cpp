// Any arguments (the input split at NUL bytes): the parse fails exactly when
// it says why, gives the same answer again, and a settings folder it accepts
// is absolute.
#include "app/entry/commandline.h"
#include "fuzzcheck.h"

#include <QDir>

namespace {

// Parses with a fresh parser; the error text, empty on success.
QString parsed(const QStringList &arguments, QString *folder = nullptr)
{
    CommandLine command_line;
    const bool ok = command_line.parse(arguments);
    check(ok == command_line.error_text().isEmpty());
    if (ok && folder)
        *folder = command_line.settings_folder();
    return command_line.error_text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList arguments{QStringLiteral("mirvalo")};
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    for (const QByteArray &argument : bytes.split('\0'))
        arguments.append(QString::fromLocal8Bit(argument));
    QString folder;
    const QString error = parsed(arguments, &folder);
    check(parsed(arguments) == error);
    check(folder.isEmpty() || QDir::isAbsolutePath(folder));
    return 0;
}
