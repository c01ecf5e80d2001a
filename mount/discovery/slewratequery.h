#pragma once

#include "mount/link/socketaddress.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

struct SlewRateAnswer
{
    QByteArray bytes;
    QString error;     // empty unless a step of the exchange failed
    bool sent = false; // the server took the query: it was reachable
};

// Sends the query and collects the answer until it holds a definition of each
// of the device's switch properties, the server's close, or time_limit seconds
// (monotonic). The first property is the one needed: once its definition is
// there, the others get only FOLLOWER_WAIT seconds more, as a driver that
// defines them sends them in the same burst.
// The answer holds at most MAX_ANSWER_BYTES; a definition that does not end
// within them is an error, so a babbling server cannot grow it without limit.
class SlewRateQuery final
{
public:
    static constexpr int MAX_ANSWER_BYTES = 1024 * 1024;
    static constexpr int RECEIVE_CHUNK = 4096;
    static constexpr double FOLLOWER_WAIT = 0.3;

    static SlewRateAnswer run(const SocketAddress &address, const QByteArray &query,
                              const QString &device, const QStringList &properties,
                              double time_limit);
};
