#include "common/retireworker.h"

#include <QThread>

void retire_worker(QThread *worker)
{
    if (!worker)
        return;
    worker->requestInterruption();
    // Connected before the check, so a thread that ends in between is not missed.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (!worker->isRunning())
        worker->deleteLater();
}
