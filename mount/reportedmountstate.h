#pragma once

#include <atomic>
#include <optional>

// The slew rate and tracking state as the mount last reported them, handed from the thread that
// hears the reports to the one that sends commands, without a lock. Each report is taken once:
// after that the sender's own commands count, until the mount reports again.
class ReportedMountState final
{
public:
    // index into the sender's own rate list.
    void report_rate(int index);
    void report_tracking(bool on);
    // What was reported since the last take, if anything.
    std::optional<int> take_rate();
    std::optional<bool> take_tracking();
    // Forgets what was not taken yet.
    void clear();

private:
    static constexpr int NONE = -1;
    std::atomic<int> m_rate_index{NONE};
    std::atomic<int> m_tracking{NONE}; // NONE, 0 off or 1 on
};
