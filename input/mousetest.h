#pragma once

#include <functional>

// The one rule for what counts as a mouse, whichever way the device's capabilities are read
// (libevdev on an opened node, sysfs without opening one): a left button and relative X and Y
// axes. A keyboard has no relative axes and a touchpad reports absolute ones, so neither is
// ever taken for a mouse.
class MouseTest final
{
public:
    // Whether the device reports this event type and, of that type, this code.
    using Reports = std::function<bool(unsigned int type, unsigned int code)>;

    static bool is_mouse(const Reports &reports);
};
