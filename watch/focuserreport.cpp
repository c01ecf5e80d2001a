/*
 * Folds a focuser's messages, one at a time, into flags, numbers and states, and can take each
 * property back. apply and remove pick a branch by property name; a name they don't handle returns
 * false and changes nothing. The two step properties share one helper that keeps their state and
 * counts ended moves, and busy is worked out from the stored states.
 */
#include "watch/focuserreport.h"

#include "mount/indi/indinames.h"
#include "mount/indi/indivector.h"

#include <cmath>
#include <tuple>

namespace {

using namespace IndiNames;

std::optional<double> finite_number(const std::optional<QString> &text)
{
    bool ok = false;
    const double value = text ? text->toDouble(&ok) : 0.0;
    // Missing text leaves ok false. "nan" parses, but would never equal itself in operator==.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool is_busy(const QString &state)
{
    return state == QLatin1String("Busy");
}

// A step's answer: the driver sets the property again once the move has ended (or failed).
void count_step_end(FocuserReport &report, QString &state, const IndiVector &vector)
{
    if (!vector.state.isEmpty())
        state = vector.state;
    // Updates of Busy, Ok, Busy, Alert leave steps_ended at 2 and steps_refused at 1.
    if (!vector.is_update() || vector.state.isEmpty() || is_busy(vector.state))
        return;
    ++report.steps_ended;
    if (vector.state == QLatin1String("Alert"))
        ++report.steps_refused;
}

// References, not copies; a field left out here could change without operator== noticing.
auto fields(const FocuserReport &r)
{
    return std::tie(r.motion_defined, r.relative_defined, r.timer_defined, r.abort_defined,
                    r.position, r.maximum, r.relative_state, r.absolute_state, r.timer_state,
                    r.steps_ended, r.steps_refused);
}

} // namespace

bool FocuserReport::apply(const IndiVector &vector)
{
    const QString &name = vector.name;
    if (name == FOCUS_MOTION)
        motion_defined = true;
    else if (name == REL_FOCUS_POSITION) {
        relative_defined = true;
        count_step_end(*this, relative_state, vector);
    } else if (name == FOCUS_TIMER) {
        timer_defined = true;
        count_step_end(*this, timer_state, vector);
    } else if (name == ABS_FOCUS_POSITION) {
        if (!vector.state.isEmpty())
            absolute_state = vector.state;
        // A message without this element keeps the old position; unreadable text clears it.
        if (const auto text = vector.text_of(FOCUS_ABSOLUTE_POSITION))
            position = finite_number(text);
    } else if (name == FOCUS_MAX) {
        if (const auto text = vector.text_of(FOCUS_MAX_VALUE)) {
            maximum = finite_number(text);
            // "0" leaves no maximum, so a stored one is positive.
            if (maximum && *maximum <= 0)
                maximum.reset();
        }
    } else if (name == FOCUS_ABORT_MOTION)
        abort_defined = true;
    else
        return false;
    return true;
}

bool FocuserReport::remove(const QString &name)
{
    if (name == FOCUS_MOTION)
        motion_defined = false;
    else if (name == REL_FOCUS_POSITION) {
        relative_defined = false;
        // A leftover Busy would keep busy() true; the step counts stay.
        relative_state.clear();
    } else if (name == FOCUS_TIMER) {
        timer_defined = false;
        timer_state.clear();
    } else if (name == ABS_FOCUS_POSITION) {
        position.reset();
        absolute_state.clear();
    } else if (name == FOCUS_MAX)
        maximum.reset();
    else if (name == FOCUS_ABORT_MOTION)
        abort_defined = false;
    else
        return false;
    return true;
}

bool FocuserReport::busy() const
{
    return is_busy(relative_state) || is_busy(absolute_state) || is_busy(timer_state);
}

bool FocuserReport::operator==(const FocuserReport &other) const
{
    return fields(*this) == fields(other);
}
