#pragma once

#include "mount/link/socketaddress.h"

#include <optional>
#include <vector>

// Connections to the INDI server opened ahead of need, each still for one message. On a poor link
// a lost connection request is sent again only after a second, so a stop that had to connect
// first would arrive late; on a connection already established it waits at most for the loss of
// its own bytes. Opening never blocks: the kernel completes the handshake while we wait for the
// mouse. Only the thread that sends our commands uses it.
class ReadyConnections final
{
public:
    // A stop is two messages, and the next press should find one more.
    static constexpr int KEPT = 3;

    ReadyConnections() = default;
    ~ReadyConnections();
    ReadyConnections(const ReadyConnections &) = delete;
    ReadyConnections &operator=(const ReadyConnections &) = delete;

    // Opens connections to address until KEPT are open or on their way; those to another address
    // are closed first.
    void fill(const SocketAddress &address);
    // A connection to address that is established and still open at the server's end, blocking
    // again (with OneShotSocket's send timeout) and handed over to the caller; -1 when none is
    // yet.
    int take(const SocketAddress &address);
    // As take(), but when none is established yet, one more request goes out beside those on
    // their way, and the first of them to complete is taken: a lost request then costs only as
    // long as all of them are lost. -1 when none completed within timeout_ms (timed_out set) or
    // every one failed (the server refuses: a fresh connection tells why).
    int take_first_ready(const SocketAddress &address, int timeout_ms, bool &timed_out);
    // Closes every one, so that the server keeps none of ours.
    void close_all();
    // Open or on their way.
    int count() const { return int(m_fds.size()); }

private:
    enum class Readiness { Connecting, Ready, Broken };
    static Readiness _readiness(int fd);
    void _open(const SocketAddress &address);
    // Waits until one of them is no longer connecting, or the time is up.
    bool _wait_for_any(int timeout_ms) const;

    std::optional<SocketAddress> m_address;
    std::vector<int> m_fds; // the oldest first
};
