/*
 * Creates input devices in the kernel through libevdev and uinput and writes events to them. A
 * Description is turned into a libevdev template by create(), and press(), release() and wheel()
 * go through frame(), which is send() followed by sync(). They all depend on m_uinput: while it is
 * null, send() answers -ENODEV and devnode() is empty. Failures come back as negative errno
 * values.
 */
#include "virtualdevice.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/uinput.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Evdev = std::unique_ptr<libevdev, decltype(&libevdev_free)>;

// libevdev refuses an absolute axis without range data, so those get 0 to 1023 at 10 units per
// millimetre, about 102 mm of travel. Other event types take no data.
int enable(libevdev *dev, const VirtualDevice::Capability &cap)
{
    if (cap.type != EV_ABS)
        return libevdev_enable_event_code(dev, cap.type, cap.code, nullptr);
    input_absinfo range{};
    range.maximum = 1023;
    range.resolution = 10;
    return libevdev_enable_event_code(dev, cap.type, cap.code, &range);
}

} // namespace

VirtualDevice::Description VirtualDevice::mouse()
{
    return {QStringLiteral("Mirvalo test mouse"),
            {{EV_KEY, BTN_LEFT},
             {EV_KEY, BTN_RIGHT},
             {EV_KEY, BTN_MIDDLE},
             {EV_REL, REL_X},
             {EV_REL, REL_Y},
             {EV_REL, REL_WHEEL}}};
}

// A phys that is not empty sends create() down the path where this object opens uinput itself.
VirtualDevice::Description VirtualDevice::mouse_on(const QByteArray &phys)
{
    Description description = mouse();
    description.vendor = 0x046d;
    description.product = 0xc077;
    description.phys = phys;
    return description;
}

VirtualDevice::Description VirtualDevice::touchpad()
{
    return {QStringLiteral("Mirvalo test touchpad"),
            {{EV_KEY, BTN_LEFT}, {EV_KEY, BTN_TOUCH}, {EV_ABS, ABS_X}, {EV_ABS, ABS_Y}}};
}

VirtualDevice::Description VirtualDevice::keyboard()
{
    return {QStringLiteral("Mirvalo test keyboard"),
            {{EV_KEY, KEY_ESC},
             {EV_KEY, KEY_A},
             {EV_KEY, KEY_ENTER},
             {EV_KEY, KEY_LEFTSHIFT},
             {EV_KEY, KEY_SPACE}}};
}

// Opens uinput just as create() does but sets up no device, so it can be asked at any time without
// side effects.
int VirtualDevice::uinput_access()
{
    const int fd = open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    close(fd);
    return 0;
}

VirtualDevice::~VirtualDevice()
{
    destroy();
}

int VirtualDevice::create(const Description &description)
{
    // A second create() replaces the first device, so its old node goes away.
    destroy();
    // This is only a template: it is freed on return while the kernel device lives on.
    Evdev dev(libevdev_new(), &libevdev_free);
    if (!dev)
        return -ENOMEM;
    libevdev_set_name(dev.get(), description.name.toUtf8().constData());
    libevdev_set_id_bustype(dev.get(), BUS_USB);
    libevdev_set_id_vendor(dev.get(), description.vendor);
    libevdev_set_id_product(dev.get(), description.product);
    for (const Capability &cap : description.capabilities) {
        if (enable(dev.get(), cap) != 0)
            return -EINVAL;
    }
    if (description.phys.isEmpty())
        return libevdev_uinput_create_from_device(dev.get(), LIBEVDEV_UINPUT_OPEN_MANAGED,
                                                  &m_uinput);
    // libevdev leaves phys out; uinput takes it only before the device is created.
    m_uinput_fd = open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (m_uinput_fd < 0)
        return -errno;
    if (ioctl(m_uinput_fd, UI_SET_PHYS, description.phys.constData()) < 0) {
        // errno is saved first, because the close() in destroy() may overwrite it.
        const int error = -errno;
        destroy();
        return error;
    }
    // The descriptor stays open for the life of the device, since closing it would make the kernel
    // remove the device.
    const int rc = libevdev_uinput_create_from_device(dev.get(), m_uinput_fd, &m_uinput);
    if (rc < 0)
        destroy();
    return rc;
}

QString VirtualDevice::devnode() const
{
    if (!m_uinput)
        return {};
    return QString::fromUtf8(libevdev_uinput_get_devnode(m_uinput));
}

bool VirtualDevice::grabbed() const
{
    const int fd = open(devnode().toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Tries to take the grab: EBUSY means that another reader holds it. If it succeeds, this probe
    // has the grab for a moment and must give it back.
    const bool busy = ioctl(fd, EVIOCGRAB, 1) != 0 && errno == EBUSY;
    if (!busy)
        ioctl(fd, EVIOCGRAB, 0);
    close(fd);
    return busy;
}

int VirtualDevice::send(unsigned int type, unsigned int code, int value)
{
    if (!m_uinput)
        return -ENODEV;
    return libevdev_uinput_write_event(m_uinput, type, code, value);
}

int VirtualDevice::sync()
{
    return send(EV_SYN, SYN_REPORT, 0);
}

// Readers see the event only once sync() ends the frame; if send() fails, no sync follows.
int VirtualDevice::frame(unsigned int type, unsigned int code, int value)
{
    const int rc = send(type, code, value);
    return rc < 0 ? rc : sync();
}

int VirtualDevice::press(unsigned int button)
{
    return frame(EV_KEY, button, 1);
}

int VirtualDevice::release(unsigned int button)
{
    return frame(EV_KEY, button, 0);
}

int VirtualDevice::wheel(int steps)
{
    return frame(EV_REL, REL_WHEEL, steps);
}

void VirtualDevice::destroy()
{
    // The device goes before the descriptor is closed, because libevdev still uses that descriptor
    // to remove it. Resetting both members makes a repeated call harmless.
    if (m_uinput)
        libevdev_uinput_destroy(m_uinput);
    m_uinput = nullptr;
    if (m_uinput_fd >= 0)
        close(m_uinput_fd);
    m_uinput_fd = -1;
}
