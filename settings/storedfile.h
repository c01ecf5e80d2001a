#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading and replacing the small files that hold what the user chose.
class StoredFile final
{
public:
    // At most max_bytes + 1 bytes of path, so that a huge file is told without loading it whole;
    // nothing when the file is missing, unreadable or no regular file (a FIFO would block).
    static std::optional<QByteArray> read(const QString &path, int max_bytes);
    // Replaces path atomically, creating folder (when not empty) first; false when the new
    // content could not be written whole (a full disk), and the old file then stays as it was.
    static bool replace(const QString &folder, const QString &path, const QByteArray &bytes);
};
