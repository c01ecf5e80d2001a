#include "mount/commandechoes.h"

void CommandEchoes::sent(int value)
{
    m_sent.emplace_back(value, Clock::now());
    if (m_sent.size() > MAX_KEPT)
        m_sent.pop_front();
}

bool CommandEchoes::is_news(int value)
{
    const Clock::time_point oldest = Clock::now() - std::chrono::milliseconds(ECHO_MS);
    while (!m_sent.empty() && m_sent.front().second < oldest)
        m_sent.pop_front();
    for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it) {
        if (it->first != value)
            continue;
        const bool latest = it == m_sent.rbegin();
        // Everything up to the command it echoes has come back (or never will).
        m_sent.erase(m_sent.begin(), it.base());
        return latest;
    }
    // Not ours: another program changed it, or the mount did not follow us.
    m_sent.clear();
    return true;
}
