#include "input/mouseaccess.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

const QString SYSFS_INPUT = QStringLiteral("/sys/class/input");
const QString DEV_INPUT = QStringLiteral("/dev/input");
constexpr unsigned int BITS_PER_WORD = sizeof(unsigned long) * CHAR_BIT;

// A sysfs capability bitmap: hexadecimal words, the most significant first.
bool has_bit(const QString &event_dir, const char *bitmap, unsigned int bit)
{
    QFile file(QStringLiteral("%1/device/capabilities/%2").arg(event_dir, QLatin1String(bitmap)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList words =
        QString::fromLatin1(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int index = words.size() - 1 - int(bit / BITS_PER_WORD);
    if (index < 0)
        return false;
    bool ok = false;
    const unsigned long word = words[index].trimmed().toULong(&ok, 16);
    return ok && (word >> (bit % BITS_PER_WORD)) & 1UL;
}

bool is_mouse(const QString &event_dir)
{
    return has_bit(event_dir, "ev", EV_KEY) && has_bit(event_dir, "ev", EV_REL) &&
           has_bit(event_dir, "key", BTN_LEFT) && has_bit(event_dir, "rel", REL_X) &&
           has_bit(event_dir, "rel", REL_Y);
}

} // namespace

MouseAccess MouseAccess::check()
{
    MouseAccess access;
    const QStringList events =
        QDir(SYSFS_INPUT)
            .entryList({QStringLiteral("event*")}, QDir::Dirs | QDir::System, QDir::Name);
    for (const QString &event : events) {
        if (!is_mouse(SYSFS_INPUT + QLatin1Char('/') + event))
            continue;
        ++access.m_mice;
        access._try_node(DEV_INPUT + QLatin1Char('/') + event);
        if (access.m_opened)
            break;
    }
    if (access.m_opened)
        access.m_reason.clear();
    return access;
}

void MouseAccess::_try_node(const QString &node)
{
    const int fd = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        m_opened = true;
        return;
    }
    const int error = errno;
    if (m_reason.isEmpty())
        m_reason = node + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}
