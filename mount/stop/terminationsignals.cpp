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

void on_termination_signal(int signal_number)
{
    const int saved_errno = errno;
    int none = 0;
    if (!first_signal.compare_exchange_strong(none, signal_number)) {
        // Asked twice: the orderly way out takes too long for the user.
        MotionGuard::last_resort_stop();
        ::signal(signal_number, SIG_DFL);
        ::raise(signal_number);
    }
    const char byte = char(signal_number);
    [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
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
}

TerminationSignals::~TerminationSignals()
{
    for (const int signal_number : TERMINATION_SIGNALS)
        ::signal(signal_number, SIG_DFL);
}

void TerminationSignals::_read_pipe()
{
    char byte = 0;
    while (::read(signal_pipe[0], &byte, 1) == 1) {
    }
    if (m_received != 0)
        return;
    m_received = first_signal.load();
    emit termination_requested(m_received);
}

void TerminationSignals::reraise() const
{
    if (m_received == 0)
        return;
    ::signal(m_received, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, m_received);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(m_received);
}
