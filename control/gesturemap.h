#pragma once

#include "input/inputevent.h"

#include <limits>

// What a gesture of the dedicated mouse asks of the mount.
enum class GestureIntent {
    None,
    MoveNorth,
    MoveSouth,
    MoveEast,
    MoveWest,
    Stop,
    ToggleTracking,
    RateUp,
    RateDown,
    FocusInward, // a side button held: the focuser steps while it is
    FocusOutward,
    FocusRelease,
    FocusStepUp, // the wheel turned while a side button is held: the focuser's step
    FocusStepDown,
};

// The gesture rules: one event of the mouse and the time it came, to what it asks for. Left and
// right held move west and east; a press within DOUBLE_CLICK_TIMEOUT of the same button's release
// moves north (left) or south (right); a release stops; the wheel's click toggles tracking and
// each turn steps the slew rate. The back side button (BTN_SIDE, BTN_BACK) focuses inward and the
// forward one (BTN_EXTRA, BTN_FORWARD) outward while held; the wheel then changes the focuser's
// step instead of the rate. Autorepeats and other buttons ask for nothing.
class GestureMap final
{
public:
    static constexpr double DOUBLE_CLICK_TIMEOUT = 0.35;

    // now: seconds on a clock that only goes forward.
    GestureIntent map(const InputEvent &event, double now);
    // Release times start infinitely far back, so a first press is never a double click; no side
    // button counts as held (a mouse that goes sends no release).
    void forget_releases();

private:
    GestureIntent _map_button(quint16 code, qint32 value, double now);
    GestureIntent _map_side_button(quint16 code, qint32 value);

    double m_last_left_release = -std::numeric_limits<double>::infinity();
    double m_last_right_release = -std::numeric_limits<double>::infinity();
    quint16 m_side_held = 0; // the side button whose hold steps the focuser, 0 for none
};
