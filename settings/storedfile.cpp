#include "settings/storedfile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opened without blocking and kept only when it is a regular file: a FIFO or a device of that
// name would otherwise hang the start in open() or read().
bool open_regular_file(QFile &file)
{
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

std::optional<QByteArray> StoredFile::read(const QString &path, int max_bytes)
{
    QFile file(path);
    if (!open_regular_file(file))
        return std::nullopt;
    QByteArray bytes = file.read(qint64(max_bytes) + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool StoredFile::replace(const QString &folder, const QString &path, const QByteArray &bytes)
{
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The last bytes leave the buffer only in flush(), and commit() does not report their
    // failure (a full disk): it would replace the file with a cut one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
