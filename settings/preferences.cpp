/*
 * Holds the preferences as a JSON object in memory, backed by one file. Setters change m_values
 * and note the path they touched; save() takes a lock, reads the file again and applies just those
 * paths, so that what another running copy wrote elsewhere in the file survives. Reading sorts the
 * file into missing, read or damaged, and a damaged one is renamed before a new one is written.
 * shared() loads the common copy on first use, and reload_shared() drops it when the folder
 * changes.
 */
#include "settings/preferences.h"

#include "common/consoleline.h"
#include "settings/config.h"
#include "settings/storedfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLockFile>
#include <memory>

const char *const PREFERENCES_FILE = "mirvalo-preferences.json";

namespace {

const QString NIGHT_MODE = QStringLiteral("night_mode");
const QString REVERSAL = QStringLiteral("reversal");
const QString NORTH_SOUTH = QStringLiteral("north_south");
const QString WEST_EAST = QStringLiteral("west_east");
const QString FOCUSER_NAME = QStringLiteral("focuser_name");

// Null until shared() first loads it, and again after reload_shared().
std::unique_ptr<Preferences> &shared_copy()
{
    static std::unique_ptr<Preferences> copy;
    return copy;
}

void say_defaults(const QString &why)
{
    print_console_line(QCoreApplication::translate(
                           "Preferences", "Beállításfájl (%1): %2, alapértékekkel indulok.")
                           .arg(QDir::toNativeSeparators(Preferences::file_path()), why));
}

void say_not_saved(const QString &why)
{
    print_console_line(QCoreApplication::translate(
                           "Preferences", "A beállításfájlt (%1) nem sikerült menteni (%2); a "
                                          "régi maradt meg.")
                           .arg(QDir::toNativeSeparators(Preferences::file_path()), why));
}

// The preferences file as it is on disk.
struct OnDisk
{
    // Missing and Damaged both come with empty values, but are kept apart because save() may
    // simply create a missing file, while a damaged one has to be moved away first.
    enum class State { Missing, Read, Damaged };
    State state = State::Missing;
    QJsonObject values;
    QString why; // why it is damaged: what the console line says
};

OnDisk read_disk()
{
    const QString path = Preferences::file_path();
    // Checked before reading, since a failed read counts as damage and a first start should not.
    if (!QFileInfo::exists(path))
        return {};
    const auto bytes = StoredFile::read(path, Preferences::MAX_FILE_BYTES);
    if (!bytes)
        return {OnDisk::State::Damaged,
                {},
                QCoreApplication::translate("Preferences", "nem olvasható")};
    if (bytes->size() > Preferences::MAX_FILE_BYTES)
        return {OnDisk::State::Damaged, {}, QCoreApplication::translate("Preferences", "túl nagy")};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    // Valid JSON that is not an object, such as an array, counts as damaged too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {OnDisk::State::Damaged, {}, QCoreApplication::translate("Preferences", "sérült")};
    return {OnDisk::State::Read, document.object(), QString()};
}

// Renames a file that could not be read to a name of its own beside it; its new path, or empty
// when it could not be moved.
QString move_aside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = QStringLiteral("%1.damaged-%2").arg(path, stamp);
    // A second file moved within the same second gets -2 at the end, the next -3. exists() follows
    // links and is false for a dangling one, hence the separate question about links.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
    return QDir().rename(path, aside) ? aside : QString();
}

// onto with the entry at path as it is in from (removed where from has none).
QJsonObject merged(QJsonObject onto, const QJsonObject &from, const QStringList &path)
{
    // Goes down one key per call, so path must not be empty. With path reversal, A, merging
    // {reversal: {A: 3}} onto {reversal: {A: 1, B: 2}} gives {reversal: {A: 3, B: 2}}. A level
    // missing from onto starts as an empty object, and so is created on the way.
    const QString &key = path.first();
    if (path.size() > 1)
        onto.insert(key,
                    merged(onto.value(key).toObject(), from.value(key).toObject(), path.mid(1)));
    else if (from.contains(key))
        onto.insert(key, from.value(key));
    else
        onto.remove(key);
    return onto;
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
    // Destroys the copy, so changes not yet saved are lost and references obtained from shared()
    // must not be used any more.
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
    const OnDisk disk = read_disk();
    // In both cases the values stay empty and the getters give their defaults. The file itself is
    // left alone until save().
    if (disk.state == OnDisk::State::Missing)
        say_defaults(QCoreApplication::translate("Preferences", "még nincs"));
    else if (disk.state == OnDisk::State::Damaged)
        say_defaults(disk.why);
    preferences.m_values = disk.values;
    return preferences;
}

Preferences::SaveResult Preferences::save()
{
    SaveResult result;
    const QString folder = config_folder();
    // The lock file lives in this folder, so the folder has to exist before the lock is tried.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    // Held until the function returns, on whichever path, by the destructor.
    QLockFile lock(file_path() + QStringLiteral(".lock"));
    if (!lock.tryLock(LOCK_WAIT_MS)) {
        say_not_saved(QCoreApplication::translate("Preferences", "zárolva"));
        return result;
    }
    // Read again under the lock: a state read earlier could miss what another copy has saved
    // since, and writing would undo it.
    const OnDisk disk = read_disk();
    if (disk.state == OnDisk::State::Damaged) {
        result.moved_aside = move_aside(file_path());
        // If the damaged file cannot be moved, saving stops here, because replacing it would
        // destroy what may still be recovered by hand.
        if (result.moved_aside.isEmpty()) {
            say_not_saved(disk.why);
            return result;
        }
        print_console_line(QCoreApplication::translate(
                               "Preferences", "Beállításfájl (%1): %2, félretettem ide: %3")
                               .arg(QDir::toNativeSeparators(file_path()), disk.why,
                                    QDir::toNativeSeparators(result.moved_aside)));
    }
    // Starts from the disk and not from m_values: an entry that was not changed here keeps the
    // value the file has now.
    QJsonObject values = disk.values;
    for (const QStringList &path : qAsConst(m_changed))
        values = merged(values, m_values, path);
    const QByteArray bytes = QJsonDocument(values).toJson(QJsonDocument::Indented);
    if (!StoredFile::replace(folder, file_path(), bytes)) {
        say_not_saved(QCoreApplication::translate("Preferences", "nem írható"));
        return result;
    }
    // Memory now also takes over what others had saved. The list of changes is cleared only after
    // a successful write, so a failed save leaves them for the next attempt.
    m_values = values;
    m_changed.clear();
    result.saved = true;
    return result;
}

void Preferences::_note_change(const QStringList &path)
{
    // One note per path is enough, since save() takes the value that m_values holds at that time,
    // however often it was set.
    if (!m_changed.contains(path))
        m_changed.append(path);
}

bool Preferences::night_mode() const
{
    return m_values.value(NIGHT_MODE).toBool(false);
}

void Preferences::set_night_mode(bool on)
{
    m_values.insert(NIGHT_MODE, on);
    _note_change({NIGHT_MODE});
}

AxisReversal Preferences::reversal(const QString &device_name) const
{
    // A missing or mistyped level reads as an empty object, so an unknown device comes out with
    // neither axis reversed.
    const QJsonObject axes = m_values.value(REVERSAL).toObject().value(device_name).toObject();
    return AxisReversal{axes.value(NORTH_SOUTH).toBool(false), axes.value(WEST_EAST).toBool(false)};
}

void Preferences::set_reversal(const QString &device_name, AxisReversal reversal)
{
    QJsonObject devices = m_values.value(REVERSAL).toObject();
    // The default is stored as no entry at all. The path is noted all the same, and merged() then
    // removes the device from the file too.
    if (reversal == AxisReversal{})
        devices.remove(device_name);
    else
        devices.insert(device_name, QJsonObject{{NORTH_SOUTH, reversal.north_south},
                                                {WEST_EAST, reversal.west_east}});
    m_values.insert(REVERSAL, devices);
    // The path reaches down to the device, so saving leaves the other devices' entries as they are
    // on disk.
    _note_change({REVERSAL, device_name});
}

QString Preferences::focuser_name() const
{
    return m_values.value(FOCUSER_NAME).toString();
}

void Preferences::set_focuser_name(const QString &name)
{
    m_values.insert(FOCUSER_NAME, name);
    _note_change({FOCUSER_NAME});
}
