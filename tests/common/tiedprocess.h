#pragma once

#include <QProcess>
#include <unistd.h>

// A child process that cannot outlive the test: it dies with the test (even when the test is
// killed or aborts), and it leads a process group of its own, so that stop_group() also ends
// whatever it started. An orphaned server would otherwise hold ctest's output pipe open.
class TiedProcess final : public QProcess
{
    Q_OBJECT

public:
    using QProcess::QProcess;
    ~TiedProcess() override;

    // Ends the whole group: terminate, then kill what is left after timeout_ms.
    void stop_group(int timeout_ms = 5000);

protected:
    void setupChildProcess() override;

private:
    const pid_t m_parent = ::getpid();
};
