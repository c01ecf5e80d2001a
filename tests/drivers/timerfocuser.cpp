#include "timerfocuser.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr int POLL_MS = 50;
// How fast the simulated motor turns, in steps per second.
constexpr double STEPS_PER_SECOND = 100;
constexpr double START_POSITION = 10000;
enum State { POSITION, PULSES, ABORTS };

bool environment_flag(const char *name, bool fallback)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) != 0 : fallback;
}

// libindidriver's main() and IS* entry points find the device through this instance.
const std::unique_ptr<TimerFocuser> focuser(new TimerFocuser());

} // namespace

TimerFocuser::TimerFocuser()
{
    setVersion(1, 0);
    // The base defines FOCUS_TIMER only for a focuser with variable speed and no position.
    uint32_t capability = FOCUSER_HAS_VARIABLE_SPEED;
    if (environment_flag("TIMER_FOCUSER_ABORT", true))
        capability |= FOCUSER_CAN_ABORT;
    FI::SetCapability(capability);
    // No serial port nor network: Connect() just succeeds.
    setSupportedConnections(CONNECTION_NONE);
}

const char *TimerFocuser::getDefaultName()
{
    return "Timer Focuser";
}

bool TimerFocuser::initProperties()
{
    INDI::Focuser::initProperties();
    IUFillNumber(&m_state[POSITION], "POSITION", "Simulated position", "%.1f", 0, 1e9, 0,
                 START_POSITION);
    IUFillNumber(&m_state[PULSES], "PULSES", "Pulses", "%.f", 0, 1e9, 0, 0);
    IUFillNumber(&m_state[ABORTS], "ABORTS", "Aborts", "%.f", 0, 1e9, 0, 0);
    IUFillNumberVector(&m_state_vector, m_state, 3, getDeviceName(), "TIMER_FOCUSER_STATE",
                       "Simulation", MAIN_CONTROL_TAB, IP_RO, 0, IPS_IDLE);
    m_origin = START_POSITION;
    setDefaultPollingPeriod(POLL_MS);
    return true;
}

bool TimerFocuser::updateProperties()
{
    INDI::Focuser::updateProperties();
    if (isConnected()) {
        // Direction and time only: the speed the base defines with FOCUS_TIMER is left out.
        deleteProperty(FocusSpeedNP.name);
        defineProperty(&m_state_vector);
    } else {
        deleteProperty(m_state_vector.name);
    }
    return true;
}

bool TimerFocuser::Connect()
{
    SetTimer(getCurrentPollingPeriod());
    return true;
}

bool TimerFocuser::Disconnect()
{
    if (m_moving)
        _end_pulse(IPS_IDLE);
    return true;
}

IPState TimerFocuser::MoveFocuser(INDI::FocuserInterface::FocusDirection dir, int speed,
                                  uint16_t duration)
{
    INDI_UNUSED(speed);
    // A motor that would run until aborted needs an abort.
    if (duration == 0 && !CanAbort())
        return IPS_ALERT;
    // A new pulse while one runs starts over from where the motor is.
    m_origin = _position_now();
    m_direction = dir == FOCUS_INWARD ? -1 : 1;
    m_duration_ms = duration;
    m_started = Clock::now();
    m_moving = true;
    m_state[PULSES].value += 1;
    _publish_state();
    return IPS_BUSY;
}

bool TimerFocuser::AbortFocuser()
{
    m_state[ABORTS].value += 1;
    if (m_moving)
        _end_pulse(IPS_IDLE);
    else
        _publish_state();
    return true;
}

double TimerFocuser::_position_now() const
{
    if (!m_moving)
        return m_origin;
    auto ran_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_started).count();
    if (m_duration_ms > 0 && ran_ms > m_duration_ms)
        ran_ms = m_duration_ms;
    return m_origin + m_direction * STEPS_PER_SECOND * double(ran_ms) / 1000.0;
}

void TimerFocuser::_end_pulse(IPState state)
{
    m_origin = _position_now();
    m_moving = false;
    // Where it stopped first, so a client that sees the timer end knows the final position.
    _publish_state();
    FocusTimerN[0].value = 0;
    FocusTimerNP.s = state;
    IDSetNumber(&FocusTimerNP, nullptr);
}

void TimerFocuser::_publish_state()
{
    m_state[POSITION].value = _position_now();
    m_state_vector.s = m_moving ? IPS_BUSY : IPS_OK;
    IDSetNumber(&m_state_vector, nullptr);
}

void TimerFocuser::TimerHit()
{
    if (!isConnected())
        return;
    if (m_moving) {
        const auto ran_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_started).count();
        if (m_duration_ms > 0 && ran_ms >= m_duration_ms) {
            _end_pulse(IPS_OK);
        } else {
            // The timer counts down while the motor runs.
            if (m_duration_ms > 0)
                FocusTimerN[0].value = double(m_duration_ms - ran_ms);
            IDSetNumber(&FocusTimerNP, nullptr);
            _publish_state();
        }
    }
    SetTimer(getCurrentPollingPeriod());
}
