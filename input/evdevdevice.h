#pragma once

#include "input/deviceidentity.h"
#include "input/inputevent.h"

#include <QList>
#include <QString>

struct libevdev;

// One opened input event device node, read through libevdev. Failures come back as a negative
// errno. The destructor releases a grab taken here and closes the node.
class EvdevDevice final
{
public:
    EvdevDevice() = default;
    ~EvdevDevice();
    EvdevDevice(const EvdevDevice &) = delete;
    EvdevDevice &operator=(const EvdevDevice &) = delete;

    // Whether a -errno from here means this process may not use the node.
    static bool is_permission_error(int error);

    // Opens path read-only and non-blocking; 0 or -errno.
    int open(const QString &path);
    // Takes the exclusive grab; 0 or -errno (-EBUSY when another reader holds one).
    int grab();
    // Releases a grab taken with grab(); failures (an unplugged device) are ignored.
    void ungrab();
    void close();
    // Trades the opened node (grab included) with other's.
    void swap(EvdevDevice &other);

    int fd() const { return m_fd; }
    const QString &path() const { return m_path; }
    bool reports(unsigned int type, unsigned int code) const;
    DeviceIdentity identity() const;

    // Appends every event that can be read now, in arrival order. After a kernel buffer
    // overflow the state changes that libevdev reconstructs are appended like ordinary events,
    // so a lost button release still shows up. Returns 0 once nothing more is waiting, or -errno;
    // events read before a failure stay in events.
    int read_available(QList<InputEvent> &events);

private:
    int read_sync(QList<InputEvent> &events);

    int m_fd = -1;
    libevdev *m_dev = nullptr;
    bool m_grabbed = false;
    QString m_path;
};
