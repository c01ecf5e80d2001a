/*
 * Counts mice from sysfs and tries their nodes under /dev/input until one opens. check() walks the
 * event folders and puts each to MouseTest, whose questions are answered by has_bit() from the
 * capability files. _try_node() then records either the success or the first refusal in the
 * result.
 */
#include "input/mouseaccess.h"

#include "input/mousetest.h"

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
    // Counts words from the end, where the lowest bits are. With 64-bit words BTN_LEFT (272) is
    // bit 16 of the fifth word from the end, as 272 / 64 = 4 and 272 % 64 = 16. Leading zero words
    // are not printed, so an index below 0 means the bit is not set.
    const int index = words.size() - 1 - int(bit / BITS_PER_WORD);
    if (index < 0)
        return false;
    bool ok = false;
    const unsigned long word = words[index].trimmed().toULong(&ok, 16);
    return ok && (word >> (bit % BITS_PER_WORD)) & 1UL;
}

// The sysfs bitmap that lists the codes of an event type, named as the kernel names it.
const char *codes_bitmap(unsigned int type)
{
    switch (type) {
    case EV_KEY:
        return "key";
    case EV_REL:
        return "rel";
    case EV_ABS:
        return "abs";
    case EV_MSC:
        return "msc";
    case EV_SW:
        return "sw";
    case EV_LED:
        return "led";
    case EV_SND:
        return "snd";
    case EV_FF:
        return "ff";
    default:
        return nullptr;
    }
}

bool is_mouse(const QString &event_dir)
{
    return MouseTest::is_mouse([&](unsigned int type, unsigned int code) {
        const char *bitmap = codes_bitmap(type);
        // The null test must stay first, as has_bit() builds a file name from the bitmap.
        return bitmap && has_bit(event_dir, "ev", type) && has_bit(event_dir, bitmap, code);
    });
}

} // namespace

MouseAccess MouseAccess::check()
{
    MouseAccess access;
    // Sorted as text, event10 before event2, which decides whose refusal is kept as the reason.
    const QStringList events =
        QDir(SYSFS_INPUT)
            .entryList({QStringLiteral("event*")}, QDir::Dirs | QDir::System, QDir::Name);
    for (const QString &event : events) {
        if (!is_mouse(SYSFS_INPUT + QLatin1Char('/') + event))
            continue;
        ++access.m_mice;
        access._try_node(DEV_INPUT + QLatin1Char('/') + event);
        // One open node settles the question, so mice() counts only up to that mouse: 1 if the
        // first of three opens.
        if (access.m_opened)
            break;
    }
    // An earlier mouse may have been refused: if event3 is and event5 opens, the reason must be
    // empty again.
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
    // Saved at once, since the string work below may change errno.
    const int error = errno;
    if (m_reason.isEmpty())
        m_reason = node + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}
