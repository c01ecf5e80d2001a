#include "settings/preferences.h"

#include "common/consoleline.h"
#include "settings/config.h"
#include "settings/storedfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <memory>

const char *const PREFERENCES_FILE = "mirvalo-preferences.json";

namespace {

const QString NIGHT_MODE = QStringLiteral("night_mode");
const QString REVERSAL = QStringLiteral("reversal");
const QString NORTH_SOUTH = QStringLiteral("north_south");
const QString WEST_EAST = QStringLiteral("west_east");
const QString FOCUSER_NAME = QStringLiteral("focuser_name");

std::unique_ptr<Preferences> &shared_copy()
{
    static std::unique_ptr<Preferences> copy;
    return copy;
}

void say_defaults(const QString &why)
{
    print_console_line(QStringLiteral("Beállításfájl (%1): %2, alapértékekkel indulok.")
                           .arg(QDir::toNativeSeparators(Preferences::file_path()), why));
}

} // namespace

Preferences &Preferences::shared()
{
    auto &copy = shared_copy();
    if (!copy)
        copy = std::make_unique<Preferences>(load());
    return *copy;
}

void Preferences::reload_shared()
{
    shared_copy().reset();
}

QString Preferences::file_path()
{
    const QString name = QString::fromLatin1(PREFERENCES_FILE);
    const QString folder = config_folder();
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

Preferences Preferences::load()
{
    Preferences preferences;
    const QString path = file_path();
    if (!QFileInfo::exists(path)) {
        say_defaults(QStringLiteral("még nincs"));
        return preferences;
    }
    const auto bytes = StoredFile::read(path, MAX_FILE_BYTES);
    if (!bytes) {
        say_defaults(QStringLiteral("nem olvasható"));
        return preferences;
    }
    if (bytes->size() > MAX_FILE_BYTES) {
        say_defaults(QStringLiteral("túl nagy"));
        return preferences;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        say_defaults(QStringLiteral("sérült"));
        return preferences;
    }
    preferences.m_values = document.object();
    return preferences;
}

bool Preferences::save() const
{
    const QByteArray bytes = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    if (StoredFile::replace(config_folder(), file_path(), bytes))
        return true;
    print_console_line(QStringLiteral("A beállításfájlt (%1) nem sikerült menteni; a régi "
                                      "maradt meg.")
                           .arg(QDir::toNativeSeparators(file_path())));
    return false;
}

bool Preferences::night_mode() const
{
    return m_values.value(NIGHT_MODE).toBool(false);
}

void Preferences::set_night_mode(bool on)
{
    m_values.insert(NIGHT_MODE, on);
}

AxisReversal Preferences::reversal(const QString &device_name) const
{
    const QJsonObject axes = m_values.value(REVERSAL).toObject().value(device_name).toObject();
    return AxisReversal{axes.value(NORTH_SOUTH).toBool(false), axes.value(WEST_EAST).toBool(false)};
}

void Preferences::set_reversal(const QString &device_name, AxisReversal reversal)
{
    QJsonObject devices = m_values.value(REVERSAL).toObject();
    if (reversal == AxisReversal{})
        devices.remove(device_name);
    else
        devices.insert(device_name, QJsonObject{{NORTH_SOUTH, reversal.north_south},
                                                {WEST_EAST, reversal.west_east}});
    m_values.insert(REVERSAL, devices);
}

QString Preferences::focuser_name() const
{
    return m_values.value(FOCUSER_NAME).toString();
}

void Preferences::set_focuser_name(const QString &name)
{
    m_values.insert(FOCUSER_NAME, name);
}
