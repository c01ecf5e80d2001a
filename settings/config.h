#pragma once

#include <QString>

extern const char *const CONFIG_FILE;

struct StoredSettings
{
    QString device_name;
    QString external_mouse_path;
    // Who the chosen mouse is, as text the input side writes; empty when not known.
    QString external_mouse_id;
};

// The folder that holds CONFIG_FILE; empty, the default, means the working
// directory. The folder is created on the first save.
void set_config_folder(const QString &folder);
QString config_folder();
// CONFIG_FILE in that folder, or relative to the working directory.
QString config_file_path();

// Reads config_file_path(); a missing or unreadable file, or one that is no regular file (a
// FIFO would block), gives the defaults.
StoredSettings load_config();

// Replaces config_file_path() atomically; false when the new content could not be written
// whole (a full disk), and the old file then stays as it was.
// The mouse's identity goes on a third line, only when there is one.
bool save_config(const QString &device_name, const QString &mouse_path,
                 const QString &mouse_id = QString());
