/*
 * Counts this process's open descriptors by reading the links in /proc/self/fd, afresh on each
 * call, so a node opened by another thread shows up too.
 */
#include "opennodes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <functional>

namespace {

QFileInfoList descriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System);
}

int count_targets(const std::function<bool(const QString &)> &matches)
{
    int count = 0;
    for (const QFileInfo &fd : descriptors()) {
        if (matches(fd.symLinkTarget()))
            ++count;
    }
    return count;
}

} // namespace

int open_count(const QString &node)
{
    return count_targets([&](const QString &target) { return target == node; });
}

int open_descriptors()
{
    return descriptors().size();
}

int input_descriptors()
{
    // Linux adds " (deleted)" to the link of a removed node. The prefix test still matches it; the
    // equality test in open_count does not.
    return count_targets(
        [](const QString &target) { return target.startsWith(QLatin1String("/dev/input/")); });
}

bool wait_open_count(const QString &node, int count, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    // The count is taken before the deadline is looked at, so a timeout of 0 still gets one look.
    while (open_count(node) < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}
