#pragma once

#include "input/deviceidentity.h"

#include <QString>
#include <optional>

// The mouse mirvalo-headless claimed, remembered in its state folder (never in the settings
// folder, which it only reads): its last node and who it is, so that the next start takes it
// with no click.
class MouseMemory final
{
public:
    static constexpr int MAX_FILE_BYTES = 4096;
    static const char *const FILE_NAME;

    struct Mouse
    {
        QString path;
        std::optional<DeviceIdentity> identity;
    };

    explicit MouseMemory(QString folder);

    QString file_path() const;
    // Nothing when none is remembered, or the file cannot be read or holds no mouse.
    std::optional<Mouse> load() const;
    // Replaces the file atomically, creating the folder; false when it could not be written.
    bool save(const Mouse &mouse) const;
    // True when no mouse is remembered afterwards.
    bool forget() const;

private:
    QString m_folder;
};
