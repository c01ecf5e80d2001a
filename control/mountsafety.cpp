/*
 * Each setter queues its work with copies of its arguments to the watchdog's thread and returns at
 * once; only set_worker() and the destructor's halt() act before the caller goes on.
 */
#include "control/mountsafety.h"

#include "common/eventloopthread.h"
#include "control/stopwatchdog.h"

#include <QThread>

MountSafety::MountSafety(ReportedMountState &reported, QObject *parent)
    : QObject(parent), m_thread(new EventLoopThread(this)), m_watchdog(new StopWatchdog(reported))
{
    // Created without a parent, as moveToThread() refuses an object that has one; hence the
    // explicit delete in the destructor.
    m_watchdog->moveToThread(m_thread);
    m_thread->start();
}

MountSafety::~MountSafety()
{
    // Its timer can be stopped on its own thread only.
    if (m_thread->isRunning())
        QMetaObject::invokeMethod(
            m_watchdog, [this] { m_watchdog->halt(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // Its thread has ended: nothing runs on it any more.
    delete m_watchdog;
}

void MountSafety::set_control_target(const DeviceTarget &target, const QStringList &rate_names)
{
    QMetaObject::invokeMethod(
        m_watchdog,
        [=] {
            // Both go in one queued call, so nothing else on that thread runs between the new
            // target and its rate names.
            m_watchdog->set_control_target(target);
            m_watchdog->set_rate_names(rate_names);
        },
        Qt::QueuedConnection);
}

void MountSafety::set_watched_target(const DeviceTarget &target)
{
    QMetaObject::invokeMethod(
        m_watchdog, [=] { m_watchdog->set_watched_target(target); }, Qt::QueuedConnection);
}

void MountSafety::set_worker(MouseCaptureThread *worker)
{
    // Called straight on the caller's thread, so it may overtake calls still queued.
    m_watchdog->set_worker(worker);
}

void MountSafety::note_state(CaptureState state)
{
    QMetaObject::invokeMethod(
        m_watchdog, [=] { m_watchdog->note_state(state); }, Qt::QueuedConnection);
}
