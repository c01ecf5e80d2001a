#pragma once

#include "settings/axisreversal.h"

#include <QJsonObject>
#include <QString>

extern const char *const PREFERENCES_FILE;

// What the user chose beyond config.ini, in a file of its own beside it (config.ini keeps its
// form for other programs and older versions). Keys this version does not know are kept, so
// that saving never drops what a newer version wrote.
class Preferences final
{
public:
    static constexpr int MAX_FILE_BYTES = 1024 * 1024;

    // The one copy the program works with, read on first use; set_config_folder() and
    // reload_shared() make the next use read the file again.
    static Preferences &shared();
    static void reload_shared();

    // PREFERENCES_FILE in the folder of config.ini.
    static QString file_path();
    // A missing, unreadable or damaged file gives the defaults, with one console line.
    static Preferences load();
    // Replaces the file atomically; false, with a console line, when it could not be written
    // whole, and the old file then stays as it was.
    bool save() const;

    bool night_mode() const;
    void set_night_mode(bool on);
    // Per INDI device name.
    AxisReversal reversal(const QString &device_name) const;
    void set_reversal(const QString &device_name, AxisReversal reversal);
    QString focuser_name() const;
    void set_focuser_name(const QString &name);

private:
    QJsonObject m_values;
};
