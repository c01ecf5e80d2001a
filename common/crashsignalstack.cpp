#include "common/crashsignalstack.h"

#include <csignal>
#include <sys/mman.h>

CrashSignalStack::CrashSignalStack()
{
    // A stack the thread already has (a sanitizer's, say) serves as well; it stays as it is.
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    void *memory =
        ::mmap(nullptr, SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = SIZE;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, SIZE);
        return;
    }
    m_memory = memory;
}

CrashSignalStack::~CrashSignalStack()
{
    if (!m_memory)
        return;
    stack_t current{};
    // Only a stack still ours is switched off; the memory goes either way.
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_memory) {
        stack_t disabled{};
        disabled.ss_flags = SS_DISABLE;
        ::sigaltstack(&disabled, nullptr);
    }
    ::munmap(m_memory, SIZE);
}
