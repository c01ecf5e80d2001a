/*
 * Answers motion switches itself, so that a stop can be refused instead of ending the motion. A
 * client's request enters at ISNewSwitch, and _on_motion records the outcome in the axis's own
 * switch vector, which is the one record of whether that axis moves. Each poll, ReadScopeStatus
 * reads both vectors through direction() and steps the simulated coordinates. Abort halts both
 * axes without consulting the refusal rule.
 */
#include "stubbornmount.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int POLL_MS = 250;
// How far a moving axis goes per poll: RA in hours, DEC in degrees.
constexpr double RA_STEP = 0.01;
constexpr double DEC_STEP = 0.1;
// Indexes into m_stats: a new entry also needs a larger array and a higher count in
// IUFillNumberVector.
enum Stat { STOPS, ABORTS };

int environment_int(const char *name, int fallback)
{
    // An empty value counts as unset. Text without a leading number becomes 0 through atoi, so
    // STUBBORN_ABORT=no leaves the abort out.
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// The direction an axis moves in (+1/-1), 0 when it stands.
int direction(const ISwitchVectorProperty &motion)
{
    if (motion.s != IPS_BUSY)
        return 0;
    // The first switch gives +1 and the other -1; Busy with no switch on counts as standing.
    const int on = IUFindOnSwitchIndex(&motion);
    return on < 0 ? 0 : (on == 0 ? 1 : -1);
}

// libindidriver's main() and IS* entry points find the device through this instance.
const std::unique_ptr<StubbornMount> mount(new StubbornMount());

} // namespace

StubbornMount::StubbornMount()
{
    setVersion(1, 0);
    m_ignored_stops_left = environment_int("STUBBORN_IGNORED_STOPS", -1);
    m_has_abort = environment_int("STUBBORN_ABORT", 1) != 0;
    uint32_t capability = TELESCOPE_CAN_GOTO | TELESCOPE_CAN_CONTROL_TRACK;
    if (m_has_abort)
        capability |= TELESCOPE_CAN_ABORT;
    SetTelescopeCapability(capability, 4);
    // No serial port nor network: Connect() just succeeds.
    setTelescopeConnection(CONNECTION_NONE);
}

const char *StubbornMount::getDefaultName()
{
    return "Stubborn Mount";
}

bool StubbornMount::initProperties()
{
    INDI::Telescope::initProperties();
    IUFillNumber(&m_stats[STOPS], "STOPS", "Axis stops", "%.f", 0, 1e9, 0, 0);
    IUFillNumber(&m_stats[ABORTS], "ABORTS", "Aborts", "%.f", 0, 1e9, 0, 0);
    IUFillNumberVector(&m_stats_vector, m_stats, 2, getDeviceName(), "STUBBORN_STATS", "Received",
                       MAIN_CONTROL_TAB, IP_RO, 0, IPS_IDLE);
    setDefaultPollingPeriod(POLL_MS);
    return true;
}

bool StubbornMount::updateProperties()
{
    INDI::Telescope::updateProperties();
    if (isConnected())
        defineProperty(&m_stats_vector);
    else
        deleteProperty(m_stats_vector.name);
    return true;
}

bool StubbornMount::Connect()
{
    SetTimer(getCurrentPollingPeriod());
    return true;
}

bool StubbornMount::Disconnect()
{
    return true;
}

bool StubbornMount::ISNewSwitch(const char *dev, const char *name, ISState *states, char *names[],
                                int n)
{
    if (dev != nullptr && std::strcmp(dev, getDeviceName()) == 0) {
        if (std::strcmp(name, MovementWESP.name) == 0)
            return _on_motion(MovementWESP, states, names, n);
        if (std::strcmp(name, MovementNSSP.name) == 0)
            return _on_motion(MovementNSSP, states, names, n);
    }
    return INDI::Telescope::ISNewSwitch(dev, name, states, names, n);
}

bool StubbornMount::_on_motion(ISwitchVectorProperty &motion, ISState *states, char *names[], int n)
{
    // Read before IUUpdateSwitch, since a stop arrives as all switches off and would erase which
    // direction was on.
    const int moving_index = IUFindOnSwitchIndex(&motion);
    const bool was_moving = motion.s == IPS_BUSY && moving_index >= 0;
    IUUpdateSwitch(&motion, states, names, n);
    if (IUFindOnSwitchIndex(&motion) >= 0) {
        motion.s = IPS_BUSY;
        IDSetSwitch(&motion, nullptr);
        return true;
    }
    // Copies of one stop come within milliseconds of each other: they count as one.
    const auto now = std::chrono::steady_clock::now();
    // With one stop to ignore, a stop at 0 ms uses it up, a copy at 20 ms is still ignored, and a
    // stop at 60 ms halts the axis. Copies do not extend the window, which both axes share.
    const bool same_stop = now - m_last_ignored < std::chrono::milliseconds(SAME_STOP_MS);
    if (was_moving && (same_stop || _ignores_stop())) {
        // A negative count is never lowered, so it ignores stops without end.
        if (m_ignored_stops_left > 0 && !same_stop)
            --m_ignored_stops_left;
        if (!same_stop)
            m_last_ignored = now;
        // As a faulty mount: the stop is acknowledged by reporting the motion it did not end.
        motion.sp[moving_index].s = ISS_ON;
        // The state is still Busy from before, so the next stop again finds the axis moving.
        IDSetSwitch(&motion, nullptr);
    } else {
        // A stop for a standing axis also lands here and uses up none of the ignored stops.
        _halt(motion);
    }
    // Counts ignored stops and their copies too.
    m_stats[STOPS].value += 1;
    _publish_stats();
    return true;
}

bool StubbornMount::_ignores_stop() const
{
    return m_ignored_stops_left != 0;
}

void StubbornMount::_halt(ISwitchVectorProperty &motion)
{
    IUResetSwitch(&motion);
    motion.s = IPS_IDLE;
    IDSetSwitch(&motion, nullptr);
}

void StubbornMount::_publish_stats()
{
    IDSetNumber(&m_stats_vector, nullptr);
}

bool StubbornMount::Abort()
{
    _halt(MovementWESP);
    _halt(MovementNSSP);
    m_stats[ABORTS].value += 1;
    _publish_stats();
    return true;
}

bool StubbornMount::ReadScopeStatus()
{
    m_ra += RA_STEP * direction(MovementWESP);
    // One correction is enough for a step this small: 23.995 + 0.01 becomes 0.005.
    m_ra = m_ra < 0 ? m_ra + 24 : (m_ra >= 24 ? m_ra - 24 : m_ra);
    m_dec += DEC_STEP * direction(MovementNSSP);
    m_dec = m_dec > 90 ? 90 : (m_dec < -90 ? -90 : m_dec);
    NewRaDec(m_ra, m_dec);
    return true;
}

bool StubbornMount::Goto(double ra, double dec)
{
    // The jump is immediate; the next poll reports it.
    m_ra = ra;
    m_dec = dec;
    return true;
}

bool StubbornMount::SetTrackEnabled(bool enabled)
{
    TrackState = enabled ? SCOPE_TRACKING : SCOPE_IDLE;
    return true;
}

bool StubbornMount::SetSlewRate(int index)
{
    INDI_UNUSED(index);
    return true;
}
