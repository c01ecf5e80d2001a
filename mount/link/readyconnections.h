#pragma once

#include "mount/link/socketaddress.h"

#include <chrono>
#include <optional>
#include <vector>

// Connections to the INDI server opened ahead of need, each still for one message. On a poor link
// a lost connection request is sent again only after a second, so a stop that had to connect
// first would arrive late; on a connection already established it waits at most for the loss of
// its own bytes. Opening never blocks: the kernel completes the handshake while we wait for the
// mouse. Only the thread that sends our commands uses it.
//
// Order: the server reads its connections in an order of its own, and one it accepted long ago
// may be read before an older message on another. So a message is written on one of these only
// once the server has taken every earlier one: has read it to its end and closed its side
// (hand_in(), wait_taken()).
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
    // again (with OneShotSocket's send timeout) and handed over to the caller. When none is yet,
    // one more request goes out beside those on their way, and the first of them to complete is
    // taken: a lost request then costs only as long as all of them are lost. -1 when none completed
    // within timeout_ms (timed_out set) or every one failed (the server refuses: a fresh connection
    // tells why).
    int take_first_ready(const SocketAddress &address, int timeout_ms, bool &timed_out);
    // A connection whose message went out, closed for writing; kept until the server closes its
    // side, which it does once it has read the message.
    void hand_in(int fd);
    // Waits until the server has taken every message handed in, up to timeout_ms; false when it
    // has not (a stalled server), and the rest are closed: the next message then takes a fresh
    // connection, which the server accepts only after it read what came before.
    bool wait_taken(int timeout_ms);
    // Closes, without waiting, those the server has taken, and gives up those it has not taken
    // within timeout_ms (the next message then goes as wait_taken() failed); true while some are
    // still out.
    bool reap_taken(int timeout_ms);
    // Closes every one, so that the server keeps none of ours.
    void close_all();
    // Open or on their way.
    int count() const { return int(m_fds.size()); }

private:
    // The oldest connection to address that is ready, as take_first_ready() hands it over; -1
    // when none is yet.
    int take(const SocketAddress &address);
    enum class Readiness { Connecting, Ready, Broken };
    static Readiness _readiness(int fd);
    void _open(const SocketAddress &address);
    // Waits up to timeout_ms for news of the ones handed in; closes those taken. False on
    // timeout.
    bool _collect_taken(int timeout_ms);
    void _give_up_handed_in();
    // Waits until one of them is no longer connecting, or the time is up.
    bool _wait_for_any(int timeout_ms) const;

    std::optional<SocketAddress> m_address;
    std::vector<int> m_fds; // the oldest first
    std::vector<int> m_handed_in;
    std::chrono::steady_clock::time_point m_last_hand_in;
    bool m_gave_up = false; // on some handed in: the server may not have taken them
};
