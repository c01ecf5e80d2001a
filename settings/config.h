#pragma once

#include <QString>

extern const char *const CONFIG_FILE;

struct StoredSettings
{
    QString device_name;
    QString external_mouse_path;
};

// Reads CONFIG_FILE from the working directory; a missing or unreadable file
// gives the defaults.
StoredSettings load_config();

// Replaces CONFIG_FILE atomically; false when it could not be written.
bool save_config(const QString &device_name, const QString &mouse_path);
