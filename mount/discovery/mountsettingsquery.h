#pragma once

#include "mount/indi/rateandtrackingdefinition.h"
#include "mount/link/socketaddress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct MountSettingsAnswer
{
    // The first well-formed definition of each property the device sent.
    RateAndTrackingDefinition definition;
    QStringList defined; // the properties whose definitions came
    QString error;       // empty unless a step of the exchange failed
    // Why the device's definition of the needed property was passed over, when it was and no
    // readable one came after it.
    QString unreadable;
    bool sent = false; // the server took the query: it was reachable
};

// Sends the query and reads the answer, as the mount watch reads its stream, until it holds a
// definition of each of the device's switch properties (its slew rates and tracking state), the
// server's close, or time_limit seconds (monotonic). The first property is the one needed: once
// its definition is there, the others get only FOLLOWER_WAIT seconds more, as a driver that
// defines them sends them in the same burst.
// At most MAX_ANSWER_BYTES are read; a definition that does not end within them is an error, so
// a babbling server cannot keep the start of control waiting.
class MountSettingsQuery final
{
public:
    static constexpr int MAX_ANSWER_BYTES = 1024 * 1024;
    static constexpr int RECEIVE_CHUNK = 4096;
    static constexpr double FOLLOWER_WAIT = 0.3;

    static MountSettingsAnswer run(const SocketAddress &address, const QByteArray &query,
                                   const QString &device, const QStringList &properties,
                                   double time_limit);
    // What a whole answer holds, read as run reads it.
    static MountSettingsAnswer read(const QByteArray &answer, const QString &device,
                                    const QStringList &properties);
};
