/*
 * Turns process signals into Qt signals: a handler writes the signal number as one byte to a pipe,
 * and the event loop reads it and emits. The pipe and first_signal are process-wide, shared by the
 * handlers and the object. reraise() later ends the process by the signal taken from first_signal.
 */
#include "mount/stop/terminationsignals.h"

#include "mount/stop/motionguard.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

int signal_pipe[2] = {-1, -1};
std::atomic<int> first_signal{0};

void write_to_pipe(int signal_number)
{
    const char byte = char(signal_number);
    [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
}

void on_reload_signal(int signal_number)
{
    const int saved_errno = errno;
    write_to_pipe(signal_number);
    errno = saved_errno;
}

void on_termination_signal(int signal_number)
{
    const int saved_errno = errno;
    int none = 0;
    // The exchange succeeds only from 0, so after SIGINT (2) a SIGTERM (15) leaves 2 stored and
    // enters this branch.
    if (!first_signal.compare_exchange_strong(none, signal_number)) {
        // Asked twice: the orderly way out takes too long for the user.
        MotionGuard::last_resort_stop();
        ::signal(signal_number, SIG_DFL);
        ::raise(signal_number);
    }
    // Reached after a second signal too: the raised one stays blocked until this handler returns.
    write_to_pipe(signal_number);
    errno = saved_errno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent, Hangup hangup) : QObject(parent)
{
    // Non-blocking at both ends: a full pipe cannot hang a handler, and the read loop ends once
    // the pipe is empty.
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::_read_pipe);
    struct sigaction action = {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : TERMINATION_SIGNALS)
        ::sigaction(signal_number, &action, nullptr);
    if (hangup == Hangup::Reloads) {
        action.sa_handler = on_reload_signal;
        ::sigaction(SIGHUP, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    for (const int signal_number : TERMINATION_SIGNALS)
        ::signal(signal_number, SIG_DFL);
}

void TerminationSignals::_read_pipe()
{
    char byte = 0;
    bool reload = false;
    bool end = false;
    while (::read(signal_pipe[0], &byte, 1) == 1) {
        // Only a SIGHUP that does not end the program is told apart: first_signal holds the other.
        if (int(byte) == SIGHUP && first_signal.load() != SIGHUP)
            reload = true;
        else
            end = true;
    }
    // Once m_received is set, later bytes are drained but emit nothing; within one batch a reload
    // goes out before the ending.
    if (reload && m_received == 0)
        emit reload_requested();
    if (!end || m_received != 0)
        return;
    m_received = first_signal.load();
    emit termination_requested(m_received);
}

void TerminationSignals::reraise() const
{
    if (m_received == 0)
        return;
    ::signal(m_received, SIG_DFL);
    // While blocked, the signal would only stay pending and raise() would return with the process
    // alive.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, m_received);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(m_received);
}
