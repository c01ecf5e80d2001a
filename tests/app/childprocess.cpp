/*
 * Runs a program by plain fork and exec and holds its pid until wait() has collected it. A child
 * still uncollected at destruction is killed and reaped, so a failed test leaves no process
 * behind.
 */
#include "childprocess.h"

#include <QProcessEnvironment>
#include <QTest>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool ChildProcess::start(const QString &program, const QString &folder,
                         const QMap<QString, QString> &extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        environment.insert(it.key(), it.value());
    // Everything exec needs is prepared before fork: the child may only make system calls.
    std::vector<std::string> strings;
    for (const QString &entry : environment.toStringList())
        strings.push_back(entry.toStdString());
    // Pointers are taken only once strings is complete: a push_back that reallocates would move
    // the text of short strings.
    std::vector<char *> envp;
    for (std::string &entry : strings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program.toStdString();
    const std::string directory = folder.toStdString();
    char *argv[] = {path.data(), nullptr};

    m_pid = ::fork();
    if (m_pid == 0) {
        // By now start() has returned true, so a failed chdir or execve shows only as exit code
        // 127 in wait().
        if (::chdir(directory.c_str()) == 0)
            ::execve(path.c_str(), argv, envp.data());
        ::_exit(127);
    }
    return m_pid > 0;
}

bool ChildProcess::signal(int signal_number) const
{
    return m_pid > 0 && ::kill(m_pid, signal_number) == 0;
}

int ChildProcess::wait(int timeout_ms)
{
    int status = -1;
    // WNOHANG keeps each look short, so qWaitFor can go on processing events.
    const bool ended = QTest::qWaitFor(
        [&] { return m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeout_ms);
    if (!ended)
        return -1;
    // The pid is free for reuse once reaped; forgetting it keeps signal() and the destructor off a
    // stranger.
    m_pid = -1;
    return status;
}

QString ChildProcess::describe(int status)
{
    if (status == -1)
        return QStringLiteral("still running");
    if (WIFSIGNALED(status))
        return QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
}
