/*
 * Asks at least once, even with a timeout of 0, and sleeps between tries.
 */
#include "boundedwait.h"

#include <QElapsedTimer>
#include <QThread>

bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        if (done())
            return true;
        QThread::msleep(20);
    } while (timer.elapsed() < timeout_ms);
    return false;
}
