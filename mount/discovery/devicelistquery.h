#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct DeviceList
{
    QStringList mounts;      // device names in the server's order, each once
    QStringList focusers;    // likewise, the devices a focuser's side buttons can step
    QStringList unconnected; // of those, the ones whose driver is not connected
    QString error;           // empty unless connecting or sending failed
};

// Asks a server for all its properties and keeps the devices that define TELESCOPE_MOTION_NS,
// the ones a mouse can move, and the focusers (FOCUS_MOTION, REL_FOCUS_POSITION or FOCUS_TIMER).
// A driver not connected yet defines none of them; its DRIVER_INFO tells what it is all the same,
// and such devices are listed too, and named in unconnected.
// The server never says when it is done, so the read ends at the time limit, when QUIET_SECONDS
// pass without a new definition after the first one, at the server's close, or at MAX_ANSWER_BYTES.
class DeviceListQuery final
{
public:
    static constexpr double TIME_LIMIT = 3.0;
    static constexpr double QUIET_SECONDS = 0.5;
    static constexpr int MAX_ANSWER_BYTES = 1024 * 1024;
    static constexpr int RECEIVE_CHUNK = 64 * 1024;

    static QByteArray query_xml();
    // cancelled is asked between receives (each bounded by the socket's timeout).
    static DeviceList run(const QString &host, qint64 port, double time_limit = TIME_LIMIT,
                          const std::function<bool()> &cancelled = {});
    // The mounts defined in an answer; a definition cut off at the end is not counted.
    static QStringList mounts_in(const QByteArray &answer);
    static QStringList focusers_in(const QByteArray &answer);
    static QStringList unconnected_in(const QByteArray &answer);
};
