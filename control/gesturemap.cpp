#include "control/gesturemap.h"

#include <limits>
#include <linux/input-event-codes.h>

GestureIntent GestureMap::map(const InputEvent &event, double now)
{
    if (event.type == EV_KEY)
        return _map_button(event.code, event.value, now);
    if (event.type == EV_REL && event.code == REL_WHEEL)
        return event.value > 0 ? GestureIntent::RateUp : GestureIntent::RateDown;
    return GestureIntent::None;
}

void GestureMap::forget_releases()
{
    m_last_left_release = -std::numeric_limits<double>::infinity();
    m_last_right_release = -std::numeric_limits<double>::infinity();
}

GestureIntent GestureMap::_map_button(quint16 code, qint32 value, double now)
{
    if (code == BTN_MIDDLE)
        return value == 1 ? GestureIntent::ToggleTracking : GestureIntent::None;
    if (code != BTN_LEFT && code != BTN_RIGHT)
        return GestureIntent::None;
    const bool left = code == BTN_LEFT;
    double &last_release = left ? m_last_left_release : m_last_right_release;
    if (value == 0) {
        last_release = now;
        return GestureIntent::Stop;
    }
    if (value != 1)
        return GestureIntent::None;
    const bool twice = now - last_release < DOUBLE_CLICK_TIMEOUT;
    if (left)
        return twice ? GestureIntent::MoveNorth : GestureIntent::MoveWest;
    return twice ? GestureIntent::MoveSouth : GestureIntent::MoveEast;
}
