#include "mount/stop/crashstop.h"

#include "common/crashsignalstack.h"
#include "mount/stop/motionguard.h"

#include <csignal>
#include <cstdlib>

namespace {

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void on_exit()
{
    MotionGuard::last_resort_stop();
}

void on_crash(int signal_number)
{
    MotionGuard::last_resort_stop();
    // SA_RESETHAND has restored the default action; SA_NODEFER lets it act right here.
    ::raise(signal_number);
}

} // namespace

void install_crash_stop()
{
    std::atexit(on_exit);
    // For the program's whole life: the main thread's handler needs it up to the last moment.
    [[maybe_unused]] static const CrashSignalStack *const main_thread_stack = new CrashSignalStack;
    struct sigaction action = {};
    action.sa_handler = on_crash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const int signal_number : CRASH_SIGNALS)
        ::sigaction(signal_number, &action, nullptr);
    // A console line to a stdout nobody reads any more must fail, not end the program.
    ::signal(SIGPIPE, SIG_IGN);
}
