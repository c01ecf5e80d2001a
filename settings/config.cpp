/*
 * Keeps the device name and the chosen mouse in one section of an INI file. load_config() reads
 * through IniFile and fills gaps with defaults, while save_config() composes the text itself and
 * so has to stay within what IniFile understands. Both find the file through chosen_folder, which
 * also decides where Preferences keeps its own file.
 */
#include "settings/config.h"

#include "settings/inifile.h"
#include "settings/preferences.h"
#include "settings/storedfile.h"

#include <QDir>

const char *const CONFIG_FILE = "config.ini";

namespace {

const QString SECTION = QStringLiteral("Settings");
const QString DEFAULT_DEVICE_NAME = QStringLiteral("Skywatcher Alt-Az");
QString chosen_folder;

// Line breaks inside a value go out as indented continuation lines, which the
// reader joins back.
QString written_value(const QString &value)
{
    QString text = value;
    // The pair is replaced first, so that a Windows line break becomes one break and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Keys are written at indent 0, so the tab makes the next line a continuation: a value of two
    // lines, a and b, goes out as a, break, tab, b and is read back as a, break, b.
    return text.replace(QLatin1Char('\n'), QLatin1String("\n\t"));
}

} // namespace

void set_config_folder(const QString &folder)
{
    chosen_folder = folder;
    // The shared preferences may have been loaded from the previous folder; the next use loads
    // them from this one.
    Preferences::reload_shared();
}

QString config_folder()
{
    return chosen_folder;
}

QString config_file_path()
{
    const QString name = QString::fromLatin1(CONFIG_FILE);
    return chosen_folder.isEmpty() ? name : QDir(chosen_folder).filePath(name);
}

StoredSettings load_config()
{
    StoredSettings settings{DEFAULT_DEVICE_NAME, QString(), QString()};
    const auto bytes = StoredFile::read(config_file_path(), IniFile::MAX_FILE_BYTES);
    if (!bytes)
        return settings;
    const IniFile ini = IniFile::parse(*bytes);
    // The default stands in for a missing key only; a key present with nothing after it gives an
    // empty name.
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
    // Both values go into one arg() call, so a %2 inside the device name is not taken for a
    // placeholder.
    QString text = QStringLiteral("[Settings]\ndevice_name = %1\nexternal_mouse_path = %2\n")
                       .arg(written_value(device_name), written_value(mouse_path));
    if (!mouse_id.isEmpty())
        text += QStringLiteral("external_mouse_id = ") + written_value(mouse_id) + '\n';
    text += '\n';
    return StoredFile::replace(chosen_folder, config_file_path(), text.toUtf8());
}
