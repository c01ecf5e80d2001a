#pragma once

#include "servingthread.h"

#include <QByteArray>
#include <QList>
#include <mutex>

// A server that reads its connections only every BATCH_MS, the newest connection first, and
// closes each it has read to its end: the order in which a busy server may read connections it
// accepted at different times. What it read, in the order it read it.
class BatchReadingServer final
{
public:
    static constexpr int BATCH_MS = 200;

    BatchReadingServer();
    ~BatchReadingServer();
    BatchReadingServer(const BatchReadingServer &) = delete;
    BatchReadingServer &operator=(const BatchReadingServer &) = delete;

    quint16 port() const { return m_listener.port(); }
    QByteArray received() const;

private:
    void serve();

    ServingThread m_listener{64, "BatchReadingServer"};
    mutable std::mutex m_mutex;
    QByteArray m_received;
};
