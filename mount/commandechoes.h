#pragma once

#include <chrono>
#include <deque>
#include <utility>

// The values our own commands set, for a little while. The mount reports each of them back, and
// a report can lag behind a newer command: a report of an older value than the last one sent is
// its echo, not news, and must not undo the newer command (a quick turn of the wheel would
// otherwise lose steps).
class CommandEchoes final
{
public:
    // Longer than any echo takes to come back, short enough that a mount that really stayed at
    // an older value is believed soon.
    static constexpr int ECHO_MS = 2000;
    static constexpr std::size_t MAX_KEPT = 16;

    void sent(int value);
    // Whether a reported value is news: anything but the echo of a command older than the last.
    bool is_news(int value);

private:
    using Clock = std::chrono::steady_clock;

    std::deque<std::pair<int, Clock::time_point>> m_sent; // oldest first
};
