/*
 * Turns one mouse event and its time into at most one intent. Between events it remembers just the
 * last release of left and of right, and the side button held, so events must come in the order
 * they happened.
 */
#include "control/gesturemap.h"

#include <limits>
#include <linux/input-event-codes.h>

GestureIntent GestureMap::map(const InputEvent &event, double now)
{
    if (event.type == EV_KEY)
        return _map_button(event.code, event.value, now);
    // Must come before the plain wheel case, which would otherwise change the slew rate during a
    // focus hold.
    if (event.type == EV_REL && event.code == REL_WHEEL && m_side_held != 0)
        return event.value > 0 ? GestureIntent::FocusStepUp : GestureIntent::FocusStepDown;
    if (event.type == EV_REL && event.code == REL_WHEEL)
        return event.value > 0 ? GestureIntent::RateUp : GestureIntent::RateDown;
    return GestureIntent::None;
}

void GestureMap::forget_releases()
{
    m_last_left_release = -std::numeric_limits<double>::infinity();
    m_last_right_release = -std::numeric_limits<double>::infinity();
    m_side_held = 0;
}

GestureIntent GestureMap::_map_button(quint16 code, qint32 value, double now)
{
    if (code == BTN_SIDE || code == BTN_BACK || code == BTN_EXTRA || code == BTN_FORWARD)
        return _map_side_button(code, value);
    if (code == BTN_MIDDLE)
        return value == 1 ? GestureIntent::ToggleTracking : GestureIntent::None;
    if (code != BTN_LEFT && code != BTN_RIGHT)
        return GestureIntent::None;
    const bool left = code == BTN_LEFT;
    // A reference, so a release is stored for its own button and left then right is no double
    // click.
    double &last_release = left ? m_last_left_release : m_last_right_release;
    if (value == 0) {
        last_release = now;
        return GestureIntent::Stop;
    }
    if (value != 1)
        return GestureIntent::None;
    // Released at 10.0, a left press at 10.2 moves north; one at 10.4 is too late and moves west.
    const bool twice = now - last_release < DOUBLE_CLICK_TIMEOUT;
    if (left)
        return twice ? GestureIntent::MoveNorth : GestureIntent::MoveWest;
    return twice ? GestureIntent::MoveSouth : GestureIntent::MoveEast;
}

// The last side button pressed steps the focuser; releasing another one changes nothing.
GestureIntent GestureMap::_map_side_button(quint16 code, qint32 value)
{
    if (value == 1) {
        m_side_held = code;
        const bool inward = code == BTN_SIDE || code == BTN_BACK;
        return inward ? GestureIntent::FocusInward : GestureIntent::FocusOutward;
    }
    // With back held and forward pressed after it, letting go of back gives None; letting go of
    // forward gives FocusRelease.
    if (value != 0 || code != m_side_held)
        return GestureIntent::None;
    m_side_held = 0;
    return GestureIntent::FocusRelease;
}
