#pragma once

#include "watch/focuserreport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The focuser's moves while a side button is held, as a series of small self-terminating steps:
// FOCUS_MOTION for the direction with one REL_FOCUS_POSITION step, or a short FOCUS_TIMER pulse
// on a focuser that only moves by time. The next step goes only once the focuser has answered
// the last one (or, from a driver that never answers, ANSWER_LIMIT_MS after the step or after it
// stopped reporting a move): never a step queued ahead, so a lost release costs at most one step.
// No thread or timer of its own: the caller asks next() when a report came or wait_ms() has passed.
class FocusStepper final
{
public:
    // A message to send, and the properties it sets (what a refusal may answer).
    struct Command
    {
        QByteArray message;
        QStringList properties;
    };

    enum Direction { Inward = -1, Outward = 1 };

    static constexpr int ANSWER_LIMIT_MS = 1000;
    // Steps without a known range, and the bounds of the wheel's changes.
    static constexpr int DEFAULT_STEPS = 50;
    static constexpr int MIN_STEPS = 1;
    static constexpr int MAX_STEPS = 2000;
    // Of the focuser's range, the default step.
    static constexpr int RANGE_PARTS = 1000;
    static constexpr int DEFAULT_PULSE_MS = 100;
    static constexpr int MIN_PULSE_MS = 10;
    static constexpr int MAX_PULSE_MS = 500;

    explicit FocusStepper(QString device = QString());

    const QString &device() const { return m_device; }
    // A new focuser: nothing held, nothing awaited, the default step.
    void set_device(const QString &device);
    void take_report(const FocuserReport &report);
    const FocuserReport &report() const { return m_report; }

    // A press, also of the same button again, lets a refused direction step again.
    void press(Direction direction);
    // The abort, when the focuser defines one and may still move.
    std::optional<Command> release();
    // The focuser's abort, whether or not it defines one.
    Command abort_command() const;
    bool held() const { return m_held; }
    Direction direction() const { return m_direction; }
    // The held direction whose last step the focuser refused: no step goes that way until the
    // button is pressed again or the focuser reports its step property out of Alert.
    std::optional<Direction> refused() const;
    // The next step, when one is due now (now_ms on a clock that only goes forward).
    std::optional<Command> next(qint64 now_ms);
    // How long until next() may have a step without a new report; -1: only a report helps.
    int wait_ms(qint64 now_ms) const;

    // One wheel click: the step doubles (up) or halves (down), within its bounds.
    void change_step(int clicks);
    // Time pulses in ms on a focuser with FOCUS_TIMER only, otherwise steps.
    bool by_time() const { return !m_report.relative_defined && m_report.timer_defined; }
    int step_size() const { return by_time() ? m_pulse_ms : m_steps; }

private:
    Command _step_command() const;
    // Notes when the focuser stopped reporting a move.
    void _note_motion(qint64 now_ms);
    // The answer limit counts from the step, or from when the focuser stood after it.
    qint64 _limit_from() const;
    int _default_steps() const;
    void _note_refusal(const FocuserReport &report);

    QString m_device;
    FocuserReport m_report;
    bool m_held = false;
    Direction m_direction = Outward;
    bool m_awaiting = false;
    quint64 m_ended_at_send = 0;
    quint64 m_refused_at_send = 0;
    std::optional<Direction> m_refused;
    qint64 m_sent_at_ms = 0;
    bool m_was_busy = false;
    qint64 m_still_since_ms = 0;
    int m_steps = DEFAULT_STEPS;
    bool m_steps_chosen = false; // by the wheel: a range reported later leaves it
    int m_pulse_ms = DEFAULT_PULSE_MS;
};
