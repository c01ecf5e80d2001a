#pragma once

#include <QString>
#include <optional>

struct IndiVector;

// What a focuser reports, read from its messages beside the fields every device shares
// (DeviceReport): how it can be moved, where it stands, whether it moves, and how many of its
// steps have ended, so that the next step goes only once the last one is done.
struct FocuserReport
{
    bool motion_defined = false;    // FOCUS_MOTION: the direction of the next step
    bool relative_defined = false;  // REL_FOCUS_POSITION: steps of a given count
    bool timer_defined = false;     // FOCUS_TIMER: pulses of a given time
    bool abort_defined = false;     // FOCUS_ABORT_MOTION
    std::optional<double> position; // ABS_FOCUS_POSITION, when a finite number
    std::optional<double> maximum;  // FOCUS_MAX, when a finite positive number
    QString relative_state;
    QString absolute_state;
    QString timer_state;
    // Answers to a step (a set of REL_FOCUS_POSITION or FOCUS_TIMER that is no longer Busy).
    quint64 steps_ended = 0;
    // Of those, the ones in Alert: the focuser refused the step (at its limit, say).
    quint64 steps_refused = 0;

    // Whether the message was a focuser property; reads it when it was.
    bool apply(const IndiVector &vector);
    // Whether name was a focuser property; forgets it when it was.
    bool remove(const QString &name);
    // The focuser can be stepped: by count, or by time.
    bool steppable() const { return relative_defined || timer_defined; }
    // It reports a move under way.
    bool busy() const;
    bool operator==(const FocuserReport &other) const;
    bool operator!=(const FocuserReport &other) const { return !(*this == other); }
};
