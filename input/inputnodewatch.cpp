/*
 * Holds one inotify descriptor with a watch on /dev/input and, once that folder was found missing,
 * one on /dev as well. take_changes() drains the descriptor and gives each record to _handle(),
 * which either adds a change for an event node or, when the folder itself goes or comes, sets the
 * watch again through _rewatch_input(). The watch numbers tie this together: a record is judged by
 * the number it carries, and m_input_wd below 0 means the folder is not watched now.
 */
#include "input/inputnodewatch.h"

#include "input/listeventnodes.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

const char *const INPUT_DIR = "/dev/input";
const char *const DEV_DIR = "/dev";
const char *const INPUT_NAME = "input";

constexpr uint32_t APPEARED_EVENTS = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t REMOVED_EVENTS = IN_DELETE | IN_MOVED_FROM;
constexpr uint32_t NODE_EVENTS = APPEARED_EVENTS | REMOVED_EVENTS | IN_ATTRIB;

// Looks at the first five characters only: "event7" passes, while "mouse0" and the empty name of a
// record about the folder itself do not.
bool is_event_node(const char *name)
{
    return std::strncmp(name, "event", 5) == 0;
}

} // namespace

// Non-blocking, because take_changes() reads until read() fails; a blocking descriptor would hang
// there once the queue is empty.
InputNodeWatch::InputNodeWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0) {
        m_error = -errno;
        return;
    }
    _watch_input();
}

InputNodeWatch::~InputNodeWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void InputNodeWatch::_watch_input()
{
    m_input_wd = ::inotify_add_watch(m_fd, INPUT_DIR, NODE_EVENTS | IN_ONLYDIR);
    if (m_input_wd >= 0 || errno != ENOENT) {
        m_error = m_input_wd < 0 ? -errno : 0;
        return;
    }
    // No input device at all: the folder comes with the first one.
    if (m_dev_wd < 0)
        m_dev_wd = ::inotify_add_watch(m_fd, DEV_DIR, IN_CREATE | IN_ONLYDIR);
    // A missing /dev/input is no error as long as /dev can be watched for it.
    m_error = m_dev_wd < 0 ? -errno : 0;
    // It may have come between the two calls.
    if (m_dev_wd >= 0)
        m_input_wd = ::inotify_add_watch(m_fd, INPUT_DIR, NODE_EVENTS | IN_ONLYDIR);
}

QVector<InputNodeWatch::NodeChange> InputNodeWatch::take_changes()
{
    // Aligned because records are read in place through a cast, and sized for 16 records with the
    // longest possible name.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    QVector<NodeChange> changes;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            return changes;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            _handle(event->wd, event->mask, event->len ? event->name : "", changes);
            // len counts the padding after the name too, so this lands exactly on the next record.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

void InputNodeWatch::_rewatch_input(QVector<NodeChange> &changes)
{
    _watch_input();
    if (m_input_wd < 0)
        return;
    // Nodes made before the watch was in place were seen by no notice.
    QStringList present;
    // A node made between the new watch and this listing is reported twice, here and by its own
    // notice.
    list_event_nodes(present);
    for (const QString &path : qAsConst(present))
        changes.append({NodeChange::APPEARED, path});
}

void InputNodeWatch::_handle(int wd, unsigned int mask, const char *name,
                             QVector<NodeChange> &changes)
{
    // Must come first: an overflow record carries watch number -1, which would match an unset
    // m_input_wd or m_dev_wd below.
    if (mask & IN_Q_OVERFLOW) {
        changes.append({NodeChange::DROPPED, QString()});
    } else if (wd == m_input_wd && (mask & IN_IGNORED)) {
        // The folder went with the last device; wait for it to come back.
        m_input_wd = -1;
        _rewatch_input(changes);
    } else if (wd == m_dev_wd && m_input_wd < 0 && std::strcmp(name, INPUT_NAME) == 0) {
        _rewatch_input(changes);
    } else if (wd == m_input_wd && is_event_node(name)) {
        const QString path =
            QLatin1String(INPUT_DIR) + QLatin1Char('/') + QString::fromLocal8Bit(name);
        if (mask & APPEARED_EVENTS)
            changes.append({NodeChange::APPEARED, path});
        else if (mask & REMOVED_EVENTS)
            changes.append({NodeChange::REMOVED, path});
        else if (mask & IN_ATTRIB)
            changes.append({NodeChange::CHANGED, path});
    }
}
