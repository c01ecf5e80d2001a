#pragma once

#include <cstddef>

// An alternate signal stack for the calling thread, for as long as this object lives. A thread
// that overflows its own stack gets SIGSEGV with no stack left to run a handler on; on this one
// the crash handler still runs and sends the last-resort stop. Every thread of ours holds one,
// since a crash on any of them ends the process and so whatever it left moving; create and
// destroy it on that thread.
class CrashSignalStack final
{
public:
    static constexpr std::size_t SIZE = 64 * 1024;

    CrashSignalStack();
    ~CrashSignalStack();
    CrashSignalStack(const CrashSignalStack &) = delete;
    CrashSignalStack &operator=(const CrashSignalStack &) = delete;

private:
    void *m_memory = nullptr;
};
