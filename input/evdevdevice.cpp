/*
 * Wraps one input node as a file descriptor plus the libevdev handle built on it. open() sets up
 * both, and grabbing, queries and reading then go through EvdevLibrary with that handle, so they
 * need a successful open() first. Reading drains the non-blocking descriptor until -EAGAIN and
 * switches to a second loop when libevdev reports dropped events.
 */
#include "input/evdevdevice.h"

#include "input/evdevlibrary.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

InputEvent to_input_event(const input_event &ev)
{
    return InputEvent{ev.type, ev.code, ev.value};
}

} // namespace

bool EvdevDevice::is_permission_error(int error)
{
    return error == -EACCES || error == -EPERM;
}

EvdevDevice::~EvdevDevice()
{
    close();
}

int EvdevDevice::open(const QString &path)
{
    // Lets an object be reused: the earlier node and its grab are given up even if the new open
    // fails.
    close();
    if (!EvdevLibrary::loaded())
        return -ENOSYS;
    m_path = path;
    // O_NONBLOCK is what lets read_available() end with -EAGAIN instead of waiting for the next
    // event.
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return -errno;
    const int rc = EvdevLibrary::new_from_fd(m_fd, &m_dev);
    if (rc < 0) {
        // No handle was made, so close() must only close the descriptor. The error is already held
        // in rc.
        m_dev = nullptr;
        close();
    }
    return rc < 0 ? rc : 0;
}

int EvdevDevice::grab()
{
    const int rc = EvdevLibrary::grab(m_dev, LIBEVDEV_GRAB);
    m_grabbed = rc == 0;
    return rc;
}

void EvdevDevice::ungrab()
{
    if (m_grabbed)
        EvdevLibrary::grab(m_dev, LIBEVDEV_UNGRAB);
    m_grabbed = false;
}

void EvdevDevice::close()
{
    if (m_dev) {
        // The order matters: ungrabbing needs the handle, and both the handle and the ungrab need
        // the descriptor, which is closed last.
        ungrab();
        EvdevLibrary::free(m_dev);
        m_dev = nullptr;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void EvdevDevice::swap(EvdevDevice &other)
{
    // All four members move together, so each grab flag stays with the handle it describes and
    // each destructor releases the right node.
    std::swap(m_fd, other.m_fd);
    std::swap(m_dev, other.m_dev);
    std::swap(m_grabbed, other.m_grabbed);
    std::swap(m_path, other.m_path);
}

bool EvdevDevice::reports(unsigned int type, unsigned int code) const
{
    return EvdevLibrary::has_event_type(m_dev, type) &&
           EvdevLibrary::has_event_code(m_dev, type, code);
}

DeviceIdentity EvdevDevice::identity() const
{
    return DeviceIdentity{QByteArray(EvdevLibrary::get_name(m_dev)),
                          static_cast<quint16>(EvdevLibrary::get_id_bustype(m_dev)),
                          static_cast<quint16>(EvdevLibrary::get_id_vendor(m_dev)),
                          static_cast<quint16>(EvdevLibrary::get_id_product(m_dev)),
                          QByteArray(EvdevLibrary::get_phys(m_dev))};
}

int EvdevDevice::read_available(QList<InputEvent> &events)
{
    input_event ev;
    for (;;) {
        const int rc = EvdevLibrary::next_event(m_dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
        if (rc == -EAGAIN)
            return 0;
        if (rc < 0)
            return rc;
        // The event that came with this status only marks the gap and is not appended. Once
        // read_sync() has caught up, normal reading goes on.
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            const int sync_rc = read_sync(events);
            if (sync_rc < 0)
                return sync_rc;
            continue;
        }
        events.append(to_input_event(ev));
    }
}

// After SYN_DROPPED: libevdev hands back the difference between the state it knew and the
// device's current state, one event at a time, until -EAGAIN.
int EvdevDevice::read_sync(QList<InputEvent> &events)
{
    input_event ev;
    for (;;) {
        const int rc = EvdevLibrary::next_event(m_dev, LIBEVDEV_READ_FLAG_SYNC, &ev);
        if (rc == -EAGAIN)
            return 0;
        if (rc < 0)
            return rc;
        events.append(to_input_event(ev));
    }
}
