#pragma once

#include <indifocuser.h>

#include <chrono>

// A focuser that only moves by time, as a DC motor focuser: FOCUS_MOTION picks the direction and
// a FOCUS_TIMER pulse runs the motor for that many milliseconds (Busy, counting down, then Ok).
// No position of its own: a simulated one, and the pulses received, are published read-only in
// TIMER_FOCUSER_STATE (POSITION, PULSES, ABORTS) for a test to read as any client would.
// TIMER_FOCUSER_ABORT=0 leaves out FOCUS_ABORT_MOTION.
class TimerFocuser final : public INDI::Focuser
{
public:
    TimerFocuser();

    bool initProperties() override;
    bool updateProperties() override;

protected:
    const char *getDefaultName() override;
    bool Connect() override;
    bool Disconnect() override;
    void TimerHit() override;
    IPState MoveFocuser(INDI::FocuserInterface::FocusDirection dir, int speed,
                        uint16_t duration) override;
    bool AbortFocuser() override;

private:
    using Clock = std::chrono::steady_clock;

    // Where the motor is now, from the pulse that runs.
    double _position_now() const;
    // Ends the running pulse where the motor is, in state.
    void _end_pulse(IPState state);
    void _publish_state();

    bool m_moving = false;
    int m_direction = 0;
    Clock::time_point m_started;
    // 0: until aborted.
    int m_duration_ms = 0;
    double m_origin = 0;
    INumber m_state[3];
    INumberVectorProperty m_state_vector;
};
