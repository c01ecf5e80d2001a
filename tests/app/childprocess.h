#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// A program started with fork and exec, so that a test can send it any signal and read its exact
// wait status (killed by which signal, or which exit code).
class ChildProcess final
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The environment is this process's with extra set on top. False when it could not start.
    bool start(const QString &program, const QString &folder, const QMap<QString, QString> &extra);
    pid_t pid() const { return m_pid; }
    bool signal(int signal_number) const;
    // Waits (bounded) for the end; the wait status, or -1 when it did not end in time.
    int wait(int timeout_ms);
    // A wait status in words: "killed by signal N", "exit code N" or "still running".
    static QString describe(int status);

private:
    pid_t m_pid = -1;
};
