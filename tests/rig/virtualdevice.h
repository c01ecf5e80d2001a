#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct libevdev_uinput;

// A real kernel input device made through uinput, for the device tests that
// run in the VM. Describe it as data, create() it, hand devnode() to the code
// under test, then feed it events. Every call returns 0 or a negative errno.
class VirtualDevice final
{
public:
    struct Capability
    {
        unsigned int type; // EV_KEY, EV_REL or EV_ABS
        unsigned int code; // BTN_LEFT, REL_WHEEL, ABS_X, ...
    };
    struct Description
    {
        QString name;
        QVector<Capability> capabilities; // absolute axes get the range 0..1023
        // Identity beside the name; the bus is always USB.
        quint16 vendor = 0;
        quint16 product = 0;
        QByteArray phys = {}; // empty: none
    };

    // BTN_LEFT/RIGHT/MIDDLE, REL_X/Y and REL_WHEEL.
    static Description mouse();
    // The same with a vendor and product id, plugged into phys: one that can be told apart.
    static Description mouse_on(const QByteArray &phys);
    // BTN_LEFT, BTN_TOUCH and ABS_X/Y: looks like a mouse by its left button.
    static Description touchpad();
    // A few keys and no BTN_LEFT.
    static Description keyboard();

    // Whether this process may create devices: 0, or why /dev/uinput would not open.
    static int uinput_access();

    VirtualDevice() = default;
    ~VirtualDevice();
    VirtualDevice(const VirtualDevice &) = delete;
    VirtualDevice &operator=(const VirtualDevice &) = delete;

    // Replaces any device this object made before.
    int create(const Description &description);
    // "/dev/input/eventN" while the device exists, empty otherwise.
    QString devnode() const;
    // Whether some reader holds the exclusive grab on the device (tried, and let go at once).
    bool grabbed() const;

    // One event of a frame; readers see it after sync() (SYN_REPORT).
    int send(unsigned int type, unsigned int code, int value);
    int sync();
    // Complete frames, each ended with SYN_REPORT.
    int press(unsigned int button);
    int release(unsigned int button);
    int wheel(int steps);

    // Unplugs the device: readers get ENODEV. Harmless when there is none.
    void destroy();

private:
    int frame(unsigned int type, unsigned int code, int value);

    libevdev_uinput *m_uinput = nullptr;
    int m_uinput_fd = -1; // ours, when the device has a phys to set before it is created
};
