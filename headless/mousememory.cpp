/*
 * Keeps one mouse as a small text file of key=value lines: a path line and, when the identity is
 * known, an id line. Saving and loading share the two key prefixes and the same check on the path,
 * so a path holding control characters is neither written nor accepted.
 */
#include "headless/mousememory.h"

#include "settings/storedfile.h"

#include <QDir>
#include <QFile>

const char *const MouseMemory::FILE_NAME = "headless-mouse";

namespace {

const QByteArray PATH_KEY = "path=";
const QByteArray ID_KEY = "id=";

// A node path is one line of printable text; anything else was not written by us.
bool printable_line(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

MouseMemory::MouseMemory(QString folder) : m_folder(std::move(folder)) {}

QString MouseMemory::file_path() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(FILE_NAME));
}

std::optional<MouseMemory::Mouse> MouseMemory::load() const
{
    const std::optional<QByteArray> bytes = StoredFile::read(file_path(), MAX_FILE_BYTES);
    // A file over the limit counts as no mouse; it is not parsed in part.
    if (!bytes || bytes->size() > MAX_FILE_BYTES)
        return std::nullopt;
    Mouse mouse;
    for (const QByteArray &line : bytes->split('\n')) {
        if (line.startsWith(PATH_KEY))
            mouse.path = QString::fromUtf8(line.mid(PATH_KEY.size()));
        else if (line.startsWith(ID_KEY))
            mouse.identity = DeviceIdentity::from_text(QString::fromUtf8(line.mid(ID_KEY.size())));
    }
    // Only the path is dropped here: a readable id line still makes a mouse without it.
    if (!printable_line(mouse.path))
        mouse.path.clear();
    if (mouse.path.isEmpty() && !mouse.identity)
        return std::nullopt;
    return mouse;
}

bool MouseMemory::save(const Mouse &mouse) const
{
    // A line break in the path would start a new line, which load() could take for an id.
    if (!printable_line(mouse.path))
        return false;
    QByteArray bytes = PATH_KEY + mouse.path.toUtf8() + '\n';
    if (mouse.identity)
        bytes += ID_KEY + mouse.identity->to_text().toUtf8() + '\n';
    return StoredFile::replace(m_folder, file_path(), bytes);
}

bool MouseMemory::forget() const
{
    QFile file(file_path());
    return !file.exists() || file.remove();
}
