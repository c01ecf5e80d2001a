/*
 * Runs the device query on its own thread and reports mounts and focusers through separate
 * signals. An interruption request is noticed between receives and cuts the listing short;
 * list.error is not passed on.
 */
#include "mount/discovery/devicelistthread.h"

#include "common/crashsignalstack.h"
#include "mount/discovery/devicelistquery.h"

#include <utility>

DeviceListThread::DeviceListThread(QString host, qint64 port, QObject *parent)
    : QThread(parent), host(std::move(host)), port(port)
{
}

void DeviceListThread::run()
{
    const CrashSignalStack crash_stack;
    const DeviceList list = DeviceListQuery::run(host, port, DeviceListQuery::TIME_LIMIT,
                                                 [this] { return isInterruptionRequested(); });
    if (!list.mounts.isEmpty())
        emit mounts_listed(list.mounts, list.unconnected);
    if (!list.focusers.isEmpty())
        emit focusers_listed(list.focusers, list.unconnected);
}
