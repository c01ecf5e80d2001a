#include "focus/focusstepper.h"

#include "mount/indi/indinames.h"
#include "mount/indi/indiwriter.h"

#include <QtGlobal>
#include <cmath>
#include <utility>

using namespace IndiNames;

FocusStepper::FocusStepper(QString device) : m_device(std::move(device)) {}

void FocusStepper::set_device(const QString &device)
{
    *this = FocusStepper(device);
}

void FocusStepper::take_report(const FocuserReport &report)
{
    _note_refusal(report);
    m_report = report;
    if (m_awaiting && report.steps_ended > m_ended_at_send)
        m_awaiting = false;
    if (!m_steps_chosen)
        m_steps = _default_steps();
}

int FocusStepper::_default_steps() const
{
    if (!m_report.maximum)
        return DEFAULT_STEPS;
    const double part = std::round(*m_report.maximum / RANGE_PARTS);
    return int(qBound(double(MIN_STEPS), part, double(MAX_STEPS)));
}

// A refused step would only be refused again: at a limit, a focuser answers each at once.
void FocusStepper::_note_refusal(const FocuserReport &report)
{
    if (m_awaiting && report.steps_ended > m_ended_at_send &&
        report.steps_refused > m_refused_at_send) {
        m_refused = m_direction;
        return;
    }
    const QString &state = by_time() ? report.timer_state : report.relative_state;
    if (m_refused && report.steps_refused == m_report.steps_refused && !state.isEmpty() &&
        state != QLatin1String("Alert"))
        m_refused.reset();
}

std::optional<FocusStepper::Direction> FocusStepper::refused() const
{
    return m_held ? m_refused : std::nullopt;
}

void FocusStepper::press(Direction direction)
{
    m_held = true;
    m_direction = direction;
    m_refused.reset();
}

std::optional<FocusStepper::Command> FocusStepper::release()
{
    m_held = false;
    m_refused.reset();
    if (!m_report.abort_defined || !(m_report.busy() || m_awaiting))
        return std::nullopt;
    m_awaiting = false;
    return abort_command();
}

FocusStepper::Command FocusStepper::abort_command() const
{
    const QString abort =
        IndiWriter::new_switch_vector(m_device, FOCUS_ABORT_MOTION, SwitchStates{{ABORT, true}});
    return Command{abort.toUtf8(), {FOCUS_ABORT_MOTION}};
}

std::optional<FocusStepper::Command> FocusStepper::next(qint64 now_ms)
{
    _note_motion(now_ms);
    if (!m_held || m_device.isEmpty() || !m_report.steppable() || m_refused == m_direction)
        return std::nullopt;
    // A driver that never answers: the next step once the limit passed and nothing moves.
    if (m_awaiting && now_ms - _limit_from() >= ANSWER_LIMIT_MS && !m_report.busy())
        m_awaiting = false;
    if (m_awaiting)
        return std::nullopt;
    m_awaiting = true;
    m_ended_at_send = m_report.steps_ended;
    m_refused_at_send = m_report.steps_refused;
    m_sent_at_ms = now_ms;
    return _step_command();
}

// A focuser may end a move in two messages (Moonlite: ABS_FOCUS_POSITION Ok, then
// REL_FOCUS_POSITION Ok): once it stood, its answer to the step may still be on the way, and a
// step sent on the limit meanwhile would take that answer for its own and let another go at once.
void FocusStepper::_note_motion(qint64 now_ms)
{
    const bool busy = m_report.busy();
    if (m_was_busy && !busy)
        m_still_since_ms = now_ms;
    m_was_busy = busy;
}

qint64 FocusStepper::_limit_from() const
{
    return qMax(m_sent_at_ms, m_still_since_ms);
}

// The direction and the step in one message: on two connections the server might read the step
// first.
FocusStepper::Command FocusStepper::_step_command() const
{
    Command command;
    if (m_report.motion_defined) {
        const bool in = m_direction == Inward;
        command.message += IndiWriter::new_switch_vector(m_device, FOCUS_MOTION,
                                                         {{FOCUS_INWARD, in}, {FOCUS_OUTWARD, !in}})
                               .toUtf8();
        command.properties << FOCUS_MOTION;
    }
    if (by_time()) {
        command.message +=
            IndiWriter::new_number_vector(m_device, FOCUS_TIMER, FOCUS_TIMER_VALUE, m_pulse_ms)
                .toUtf8();
        command.properties << FOCUS_TIMER;
    } else {
        command.message += IndiWriter::new_number_vector(m_device, REL_FOCUS_POSITION,
                                                         FOCUS_RELATIVE_POSITION, m_steps)
                               .toUtf8();
        command.properties << REL_FOCUS_POSITION;
    }
    return command;
}

int FocusStepper::wait_ms(qint64 now_ms) const
{
    if (!m_held || !m_awaiting)
        return -1;
    const qint64 left = _limit_from() + ANSWER_LIMIT_MS - now_ms;
    // Past the limit only the focuser's report of the end of its move lets the next step go.
    if (left <= 0)
        return m_report.busy() ? -1 : 0;
    return int(left);
}

void FocusStepper::change_step(int clicks)
{
    for (; clicks > 0; --clicks) {
        m_steps = qMin(m_steps * 2, MAX_STEPS);
        m_pulse_ms = qMin(m_pulse_ms * 2, MAX_PULSE_MS);
    }
    for (; clicks < 0; ++clicks) {
        m_steps = qMax(m_steps / 2, MIN_STEPS);
        m_pulse_ms = qMax(m_pulse_ms / 2, MIN_PULSE_MS);
    }
    m_steps_chosen = true;
}
