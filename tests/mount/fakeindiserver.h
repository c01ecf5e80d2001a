#pragma once

#include "servingthread.h"

#include <QByteArray>
#include <QList>
#include <atomic>

// A scripted stand-in for answers a real INDI server never gives: split,
// broken or endless definitions, silence, and clients it never reads from.
// Serves one connection.
class FakeIndiServer final
{
public:
    struct Step
    {
        enum Kind { Send, Pause, Flood, Close, Reset };
        Kind kind;
        QByteArray data;
        int ms = 0;
    };
    static Step send(const QByteArray &data) { return {Step::Send, data, 0}; }
    static Step pause(int ms) { return {Step::Pause, {}, ms}; }
    // Sends data again and again until the client goes away.
    static Step flood(const QByteArray &data) { return {Step::Flood, data, 0}; }
    static Step close() { return {Step::Close, {}, 0}; }
    // Ends the connection with a reset, as a crashed or restarted server does.
    static Step reset() { return {Step::Reset, {}, 0}; }

    // read_query=false: accepts and never reads anything.
    explicit FakeIndiServer(QList<Step> script, bool read_query = true);
    ~FakeIndiServer();
    FakeIndiServer(const FakeIndiServer &) = delete;
    FakeIndiServer &operator=(const FakeIndiServer &) = delete;

    quint16 port() const { return m_listener.port(); }
    QByteArray query() const; // what the client sent, once the session ended
    qint64 bytes_flooded() const { return m_flooded; }

private:
    void serve();
    void play(int client);
    bool wait_for_stop(int ms);

    QList<Step> m_script;
    bool m_read_query;
    ServingThread m_listener{4, "FakeIndiServer"};
    QByteArray m_query;
    std::atomic<qint64> m_flooded{0};
    std::atomic<bool> m_done{false};
};
