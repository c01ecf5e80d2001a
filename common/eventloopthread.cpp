/*
 * Keeps a crash signal stack on the new thread while its event loop runs.
 */
#include "common/eventloopthread.h"

#include "common/crashsignalstack.h"

void EventLoopThread::run()
{
    const CrashSignalStack crash_stack;
    exec();
}
