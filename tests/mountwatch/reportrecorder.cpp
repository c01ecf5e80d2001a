/*
 * Copies each report the watch signals, and lets a test run the event loop until the newest copy
 * fits a condition or the time is up.
 */
#include "reportrecorder.h"

#include "mount/watch/mountwatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

ReportRecorder::ReportRecorder(MountWatch &watch)
{
    connect(&watch, &MountWatch::report_changed, this, [this](const MountReport &report) {
        m_last = report;
        ++m_count;
    });
}

bool ReportRecorder::wait_for(const std::function<bool(const MountReport &)> &fits, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before the clock, so a report already held succeeds without any wait.
    while (!fits(m_last)) {
        if (timer.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
