#include "opennodes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

int open_count(const QString &node)
{
    int count = 0;
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System);
    for (const QFileInfo &fd : fds) {
        if (fd.symLinkTarget() == node)
            ++count;
    }
    return count;
}

bool wait_open_count(const QString &node, int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (open_count(node) < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}
