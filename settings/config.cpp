#include "settings/config.h"

#include "settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char *const CONFIG_FILE = "config.ini";

namespace {

const QString SECTION = QStringLiteral("Settings");
const QString DEFAULT_DEVICE_NAME = QStringLiteral("Skywatcher Alt-Az");
QString config_folder;

// Line breaks inside a value go out as indented continuation lines, which the
// reader joins back.
QString written_value(const QString &value)
{
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QLatin1String("\n\t"));
}

// Opened without blocking and kept only when it is a regular file: a FIFO or a device of that
// name would otherwise hang the start in open() or read().
bool open_regular_file(QFile &file)
{
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

void set_config_folder(const QString &folder)
{
    config_folder = folder;
}

QString config_file_path()
{
    const QString name = QString::fromLatin1(CONFIG_FILE);
    return config_folder.isEmpty() ? name : QDir(config_folder).filePath(name);
}

StoredSettings load_config()
{
    StoredSettings settings{DEFAULT_DEVICE_NAME, QString(), QString()};
    QFile file(config_file_path());
    if (!open_regular_file(file))
        return settings;
    // Read at most one byte past the limit: a huge file is refused without loading it whole.
    const IniFile ini = IniFile::parse(file.read(qint64(IniFile::MAX_FILE_BYTES) + 1));
    settings.device_name =
        ini.value(SECTION, QStringLiteral("device_name")).value_or(DEFAULT_DEVICE_NAME);
    settings.external_mouse_path =
        ini.value(SECTION, QStringLiteral("external_mouse_path")).value_or(QString());
    settings.external_mouse_id =
        ini.value(SECTION, QStringLiteral("external_mouse_id")).value_or(QString());
    return settings;
}

bool save_config(const QString &device_name, const QString &mouse_path, const QString &mouse_id)
{
    QString text = QStringLiteral("[Settings]\ndevice_name = %1\nexternal_mouse_path = %2\n")
                       .arg(written_value(device_name), written_value(mouse_path));
    if (!mouse_id.isEmpty())
        text += QStringLiteral("external_mouse_id = ") + written_value(mouse_id) + '\n';
    text += '\n';
    if (!config_folder.isEmpty() && !QDir().mkpath(config_folder))
        return false;
    QSaveFile file(config_file_path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The last bytes leave the buffer only in flush(), and commit() does not report their
    // failure (a full disk): it would replace the file with a cut one.
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
