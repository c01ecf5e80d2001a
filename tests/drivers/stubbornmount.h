#pragma once

#include <chrono>
#include <inditelescope.h>

// A simulated mount whose axes do not stop when told to: the first STUBBORN_IGNORED_STOPS axis
// stops (all of them when unset or -1) leave the axis moving and reported as moving, as a faulty
// driver or mount would. STUBBORN_ABORT=0 leaves out TELESCOPE_ABORT_MOTION. What it received is
// counted in STUBBORN_STATS (STOPS, ABORTS), for a test to read as any client would.
class StubbornMount final : public INDI::Telescope
{
public:
    StubbornMount();

    bool initProperties() override;
    bool updateProperties() override;
    bool ISNewSwitch(const char *dev, const char *name, ISState *states, char *names[],
                     int n) override;

protected:
    const char *getDefaultName() override;
    bool Connect() override;
    bool Disconnect() override;
    bool ReadScopeStatus() override;
    bool Goto(double ra, double dec) override;
    bool Abort() override;
    bool SetTrackEnabled(bool enabled) override;
    bool SetSlewRate(int index) override;

private:
    // The axis stop rule for one motion vector: returns true once handled.
    bool _on_motion(ISwitchVectorProperty &motion, ISState *states, char *names[], int n);
    bool _ignores_stop() const;
    static void _halt(ISwitchVectorProperty &motion);
    void _publish_stats();

    int m_ignored_stops_left = -1;
    // Stops within this time of an ignored one are copies of it, ignored too.
    static constexpr int SAME_STOP_MS = 50;
    std::chrono::steady_clock::time_point m_last_ignored;
    bool m_has_abort = true;
    double m_ra = 0;
    double m_dec = 0;
    INumber m_stats[2];
    INumberVectorProperty m_stats_vector;
};
