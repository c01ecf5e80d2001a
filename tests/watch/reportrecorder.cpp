/*
 * Stores each report the watch emits and lets a test wait, up to a deadline, until the stored one
 * fits.
 */
#include "reportrecorder.h"

#include "watch/devicewatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

ReportRecorder::ReportRecorder(DeviceWatch &watch)
{
    connect(&watch, &DeviceWatch::report_changed, this, [this](const DeviceReport &report) {
        m_last = report;
        ++m_count;
    });
}

bool ReportRecorder::wait_for(const std::function<bool(const DeviceReport &)> &fits, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so a report that already fits succeeds at once.
    while (!fits(m_last)) {
        if (timer.elapsed() > timeout_ms)
            return false;
        // Runs the event loop, through which new reports can arrive while this function holds the
        // thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
