/*
 * Decides whether a device is a mouse by putting each needed capability to the caller's callback,
 * stopping at the first one missing.
 */
#include "input/mousetest.h"

#include <algorithm>
#include <iterator>
#include <linux/input.h>

namespace {

struct Capability
{
    unsigned int type;
    unsigned int code;
};

// Relative axes are asked for because touchpads and tablets report absolute positions.
constexpr Capability MOUSE_NEEDS[] = {{EV_KEY, BTN_LEFT}, {EV_REL, REL_X}, {EV_REL, REL_Y}};

} // namespace

bool MouseTest::is_mouse(const Reports &reports)
{
    return std::all_of(std::begin(MOUSE_NEEDS), std::end(MOUSE_NEEDS),
                       [&](const Capability &need) { return reports(need.type, need.code); });
}
