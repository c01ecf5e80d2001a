#pragma once

#include "mount/link/socketaddress.h"

#include <QtGlobal>
#include <optional>
#include <poll.h>
#include <vector>

// Connections to the INDI server opened ahead of need, each still for one message. On a poor link
// a lost connection request is sent again only after a second, so a stop that had to connect
// first would arrive late; on a connection already established it waits at most for the loss of
// its own bytes. Opening never blocks: the kernel completes the handshake while we wait for the
// mouse. Idle ones are kept alive by TCP keepalive, so that a NAT or firewall does not forget
// them, and one that died anyway shows as broken and is never used. Only the thread that sends
// our commands uses it.
//
// Order: the server reads its connections in an order of its own, and one it accepted long ago
// may be read before an older message on another. The server has taken a message once it has
// read it to its end and closed its side (hand_in()). A message that must not be overtaken waits
// until the earlier ones of its channel (those whose order with it matters: one property, say)
// are taken (wait_taken()). One that does not wait asks whether it may overtake some (taken(),
// newest_untaken_move()) and goes out again once they are taken (taken_through()).
class ReadyConnections final
{
public:
    // Two copies of each of a stop's two messages, one for the next press, and two more: on a
    // lossy link one in ten is still retrying its handshake when it is wanted.
    static constexpr int KEPT = 7;
    // Sent messages whose connection is kept until the server has taken them; beyond this the
    // oldest no longer counts.
    static constexpr int MAX_HANDED_IN = 64;
    // Messages whose order matters share a channel; one on EVERY orders with all others.
    using Channel = int;
    static constexpr Channel EVERY = -1;

    ReadyConnections() = default;
    ~ReadyConnections();
    ReadyConnections(const ReadyConnections &) = delete;
    ReadyConnections &operator=(const ReadyConnections &) = delete;

    // Opens connections to address until KEPT are open or on their way; those to another address
    // are closed first.
    void fill(const SocketAddress &address);
    // A connection to address that is established and still open at the server's end, blocking
    // again (with OneShotSocket's send timeout) and handed over to the caller; -1 when none is
    // established right now. Never waits.
    int take_established(const SocketAddress &address);
    // As take_established(), but when none is yet, one more request goes out beside those on
    // their way, and the first of them to complete is taken: a lost request then costs only as
    // long as all of them are lost. -1 when none completed within timeout_ms (timed_out set) or
    // every one failed (the server refuses: a fresh connection tells why).
    int take_first_ready(const SocketAddress &address, int timeout_ms, bool &timed_out);
    // A connection whose message went out, closed for writing; kept until the server closes its
    // side, which it does once it has read the message. A move is numbered (the number returned;
    // 0 for any other message), so that a stop can tell which moves it may overtake.
    quint64 hand_in(int fd, Channel channel, bool move);
    // Waits until the server has taken every message handed in on channel, up to timeout_ms;
    // false when it has not (a stalled server). Those it has not taken are still watched
    // (taken_through()), but no later wait waits for them again.
    bool wait_taken(Channel channel, int timeout_ms);
    // Without waiting: whether wait_taken() would return at once.
    bool taken(Channel channel) const;
    // Closes, without waiting, those the server has taken; true while some are still out.
    bool reap_taken();
    // How far a move handed in has come: taken by the server, acknowledged by its TCP, on its way,
    // or its connection failed.
    enum class Delivery { Taken, Acknowledged, OnItsWay, Failed };
    Delivery delivery(quint64 move) const;
    // Resets the connection of a move, so that nothing of it still queued arrives later.
    void discard(quint64 move);
    // The newest move handed in that the server has not taken yet; 0 when it has taken all.
    quint64 newest_untaken_move() const;
    // The server has taken every move up to this number.
    bool taken_through(quint64 move) const;
    // Adds what tells that the server took a message (to be followed by reap_taken()).
    void add_waits(std::vector<pollfd> &polled) const;
    // Closes every one, so that the server keeps none of ours.
    void close_all();
    // Open or on their way.
    int count() const { return int(m_fds.size()); }

private:
    struct HandedIn
    {
        int fd;
        Channel channel;
        quint64 move; // 0: not a move
        bool waited;  // a wait_taken() still waits for it
    };
    static bool _orders(const HandedIn &handed_in, Channel channel);

    // The oldest connection to address that is ready; -1 when none is yet.
    int take(const SocketAddress &address);
    enum class Readiness { Connecting, Ready, Slow, Broken };
    static Readiness _readiness(int fd);
    void _open(const SocketAddress &address);
    // Closes those the server closed, that died on the way (keepalive), or whose first lost
    // packet would be late: fill() opens others in their place.
    void _drop_broken();
    // Waits up to timeout_ms for news of the ones handed in; closes those taken. False on
    // timeout.
    bool _collect_taken(int timeout_ms);
    bool _waiting_for_any(Channel channel) const;
    // Waits until one of them is no longer connecting, or the time is up.
    bool _wait_for_any(int timeout_ms) const;

    std::optional<SocketAddress> m_address;
    std::vector<int> m_fds; // the oldest first
    std::vector<HandedIn> m_handed_in;
    quint64 m_last_move = 0;
};
