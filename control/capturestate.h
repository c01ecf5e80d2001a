#pragma once

#include <QMetaType>

// What the capture worker last did with the mount, as a value; its text is for display only.
enum class CaptureState {
    North,
    South,
    East,
    West,
    Stopped,         // our stop reached the server
    StopPending,     // a stop is still being retried: the mount may be moving
    StopUndelivered, // control ended with a stop that never reached the server
    MouseGone,       // the mouse is unplugged and control waits for it
    Ended,           // control is over and nothing of ours moves
};
Q_DECLARE_METATYPE(CaptureState)

// A direction of ours: the mount moves because a button is held.
constexpr bool is_motion(CaptureState state)
{
    return state == CaptureState::North || state == CaptureState::South ||
           state == CaptureState::East || state == CaptureState::West;
}

// The mount may still move without the user holding a button, or the mouse needs the user.
constexpr bool is_warning(CaptureState state)
{
    return state == CaptureState::StopPending || state == CaptureState::StopUndelivered ||
           state == CaptureState::MouseGone;
}
