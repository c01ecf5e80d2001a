#pragma once

#include "servingthread.h"

#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <mutex>
#include <thread>

// A listening TCP socket on 127.0.0.1 that records what each connection sent
// before closing: one entry per connection that sent anything, in the order they were closed.
// Stands in for an INDI server where only the received bytes matter.
class MessageSink final
{
public:
    MessageSink();
    ~MessageSink();
    MessageSink(const MessageSink &) = delete;
    MessageSink &operator=(const MessageSink &) = delete;

    quint16 port() const { return m_listener.port(); }
    // Waits (bounded) until at least count messages arrived; returns all so far.
    QList<QByteArray> wait_for_messages(int count, int timeout_ms = 5000);
    // Everything received so far, removed from the sink.
    QList<QByteArray> take_messages();

private:
    void serve();
    // False once the sender has closed (or the connection failed).
    static bool _read_into(int fd, QByteArray &received);
    void _record(const QByteArray &message);

    ServingThread m_listener{1024, "MessageSink"};
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    QList<QByteArray> m_messages;
};
