#include "tiedprocess.h"

#include <csignal>
#include <sys/prctl.h>

TiedProcess::~TiedProcess()
{
    stop_group();
}

void TiedProcess::stop_group(int timeout_ms)
{
    if (state() == QProcess::NotRunning)
        return;
    const pid_t group = pid_t(processId());
    ::kill(-group, SIGCONT);
    ::kill(-group, SIGTERM);
    if (!waitForFinished(timeout_ms)) {
        ::kill(-group, SIGKILL);
        waitForFinished(2000);
    }
    // Children that stayed behind their leader.
    ::kill(-group, SIGKILL);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void TiedProcess::setupChildProcess()
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The test may have died before prctl took hold.
    if (::getppid() != m_parent)
        ::_exit(127);
}
