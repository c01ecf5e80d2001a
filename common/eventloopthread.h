#pragma once

#include <QThread>

// A thread that runs an event loop for the objects moved to it, with a crash signal stack of its
// own: a stack overflow on it must still end as a crash, which sends the last-resort stop.
class EventLoopThread final : public QThread
{
public:
    using QThread::QThread;

protected:
    void run() override;
};
