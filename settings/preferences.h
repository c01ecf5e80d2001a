#pragma once

#include "settings/axisreversal.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

extern const char *const PREFERENCES_FILE;

// What the user chose beyond config.ini, in a file of its own beside it (config.ini keeps its
// form for other programs and older versions). A save writes only what this copy changed, into
// the file as it is then (another instance may have changed other entries), so keys this version
// does not know are kept too.
class Preferences final
{
public:
    static constexpr int MAX_FILE_BYTES = 1024 * 1024;
    // Another instance's save holds the lock for a moment only.
    static constexpr int LOCK_WAIT_MS = 2000;

    struct SaveResult
    {
        bool saved = false;
        // Where a file that could not be read was moved aside to, before a new one was written;
        // empty when none was.
        QString moved_aside;
    };

    // The one copy the program works with, read on first use; set_config_folder() and
    // reload_shared() make the next use read the file again.
    static Preferences &shared();
    static void reload_shared();

    // PREFERENCES_FILE in the folder of config.ini.
    static QString file_path();
    // A missing, unreadable or damaged file gives the defaults, with one console line.
    static Preferences load();
    // Under a lock file: reads the file as it is now, moves it aside when it cannot be read
    // (never overwriting it), sets in it what this copy changed since its last save, and
    // replaces it atomically; this copy then holds what the file holds. Not saved, with a
    // console line, when it could not be written whole: the old file then stays as it was.
    SaveResult save();

    bool night_mode() const;
    void set_night_mode(bool on);
    // Per INDI device name.
    AxisReversal reversal(const QString &device_name) const;
    void set_reversal(const QString &device_name, AxisReversal reversal);
    QString focuser_name() const;
    void set_focuser_name(const QString &name);

private:
    void _note_change(const QStringList &path);

    QJsonObject m_values;
    // The entries changed since the last save: a key, or a key and the key within it.
    QList<QStringList> m_changed;
};
