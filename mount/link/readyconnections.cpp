#include "mount/link/readyconnections.h"

#include "mount/link/oneshotsocket.h"
#include "mount/link/selfconnection.h"
#include "mount/link/tcpdelivery.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connection may wait unused for an hour. Probes every few seconds keep a NAT's or firewall's
// entry for it fresh (their idle limits are minutes at the least), and when the path has died
// anyway the socket fails within half a minute, so that it is never used.
void keep_alive(int fd)
{
    const int on = 1, idle_s = 10, interval_s = 5, probes = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof(idle_s));
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof(interval_s));
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof(probes));
}

int open_without_waiting(const SocketAddress &address)
{
    const int fd = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // Set now, so that taking it costs the command as little as can be.
    const timeval timeout{OneShotSocket::TIMEOUT_MS / 1000,
                          (OneShotSocket::TIMEOUT_MS % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    keep_alive(fd);
    if (::connect(fd, address.get(), address.length) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// O_NONBLOCK is the only status flag these sockets have.
bool make_blocking(int fd)
{
    return ::fcntl(fd, F_SETFL, 0) == 0;
}

// Each fd with the same events asked.
std::vector<pollfd> polled_for(const std::vector<int> &fds, short events)
{
    std::vector<pollfd> polled;
    for (const int fd : fds)
        polled.push_back({fd, events, 0});
    return polled;
}

// poll(), carried on through signals.
int poll_each(std::vector<pollfd> &polled, int timeout_ms)
{
    int n;
    do {
        n = ::poll(polled.data(), polled.size(), timeout_ms);
    } while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

ReadyConnections::~ReadyConnections()
{
    close_all();
}

void ReadyConnections::fill(const SocketAddress &address)
{
    if (m_address && !(*m_address == address))
        close_all();
    m_address = address;
    _drop_broken();
    for (int missing = KEPT - count(); missing > 0; --missing)
        _open(address);
}

void ReadyConnections::_drop_broken()
{
    for (auto it = m_fds.begin(); it != m_fds.end();) {
        const Readiness readiness = _readiness(*it);
        if (readiness != Readiness::Broken && readiness != Readiness::Slow) {
            ++it;
            continue;
        }
        ::close(*it);
        it = m_fds.erase(it);
    }
}

void ReadyConnections::_open(const SocketAddress &address)
{
    const int fd = open_without_waiting(address);
    if (fd >= 0)
        m_fds.push_back(fd);
}

int ReadyConnections::take_established(const SocketAddress &address)
{
    return take(address);
}

int ReadyConnections::take_first_ready(const SocketAddress &address, int timeout_ms,
                                       bool &timed_out)
{
    timed_out = false;
    int fd = take(address);
    if (fd >= 0)
        return fd;
    m_address = address;
    _open(address);
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeout_ms);
    while (fd < 0 && !m_fds.empty()) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0 || !_wait_for_any(int(left))) {
            timed_out = true;
            return -1;
        }
        fd = take(address);
    }
    return fd;
}

bool ReadyConnections::_wait_for_any(int timeout_ms) const
{
    std::vector<pollfd> polled = polled_for(m_fds, POLLOUT | POLLIN | POLLRDHUP);
    return poll_each(polled, timeout_ms) > 0;
}

int ReadyConnections::take(const SocketAddress &address)
{
    if (!m_address || !(*m_address == address)) {
        close_all();
        return -1;
    }
    // One whose handshake went smoothly first: a slow one still beats waiting for a new one.
    for (const bool slow_too : {false, true}) {
        for (auto it = m_fds.begin(); it != m_fds.end();) {
            const Readiness readiness = _readiness(*it);
            if (readiness == Readiness::Connecting || (readiness == Readiness::Slow && !slow_too)) {
                ++it;
                continue;
            }
            const int fd = *it;
            it = m_fds.erase(it);
            if (readiness != Readiness::Broken && make_blocking(fd))
                return fd;
            ::close(fd);
        }
    }
    return -1;
}

// A server that closed an idle connection (or said anything on it, which an INDI server does not
// to a client that asked nothing) has broken it.
ReadyConnections::Readiness ReadyConnections::_readiness(int fd)
{
    std::vector<pollfd> polled = polled_for({fd}, POLLOUT | POLLIN | POLLRDHUP);
    const int n = poll_each(polled, 0);
    if (n < 0)
        return Readiness::Broken;
    if (n == 0)
        return Readiness::Connecting;
    // A failed connect shows as an error, never as writable alone.
    if (polled[0].revents & (POLLIN | POLLRDHUP | POLLERR | POLLHUP | POLLNVAL))
        return Readiness::Broken;
    // Met itself while no server listened: a command on it would vanish, acknowledged.
    if (connected_to_itself(fd))
        return Readiness::Broken;
    // A handshake that had to be sent again leaves the kernel without a round-trip time: the
    // first packet lost on it would wait one to three seconds to be sent again, not 0.2.
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_total_retrans > 0)
        return Readiness::Slow;
    return Readiness::Ready;
}

quint64 ReadyConnections::hand_in(int fd, Channel channel, bool move)
{
    if (fd < 0)
        return 0;
    ::shutdown(fd, SHUT_WR);
    // A server that never closes must not take every descriptor we have.
    if (int(m_handed_in.size()) >= MAX_HANDED_IN) {
        ::close(m_handed_in.front().fd);
        m_handed_in.erase(m_handed_in.begin());
    }
    const quint64 number = move ? ++m_last_move : 0;
    m_handed_in.push_back({fd, channel, number, true});
    return number;
}

bool ReadyConnections::wait_taken(Channel channel, int timeout_ms)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeout_ms);
    while (_waiting_for_any(channel)) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left > 0 && _collect_taken(int(left)))
            continue;
        // Still watched for the stops that wait for them, but no longer waited for here.
        for (HandedIn &handed_in : m_handed_in)
            handed_in.waited &= !_orders(handed_in, channel);
        return false;
    }
    return true;
}

bool ReadyConnections::taken(Channel channel) const
{
    return !_waiting_for_any(channel);
}

bool ReadyConnections::_orders(const HandedIn &handed_in, Channel channel)
{
    return channel == EVERY || handed_in.channel == EVERY || handed_in.channel == channel;
}

bool ReadyConnections::_waiting_for_any(Channel channel) const
{
    return std::any_of(m_handed_in.cbegin(), m_handed_in.cend(),
                       [channel](const HandedIn &h) { return h.waited && _orders(h, channel); });
}

bool ReadyConnections::reap_taken()
{
    if (!m_handed_in.empty())
        _collect_taken(0);
    return !m_handed_in.empty();
}

ReadyConnections::Delivery ReadyConnections::delivery(quint64 move) const
{
    const auto it = std::find_if(m_handed_in.cbegin(), m_handed_in.cend(),
                                 [move](const HandedIn &h) { return h.move == move; });
    if (it == m_handed_in.cend())
        return Delivery::Taken;
    const int left = unacknowledged_bytes(it->fd);
    // The shutdown's FIN counts as one byte of its own.
    if (left < 0)
        return Delivery::Failed;
    return left <= 1 ? Delivery::Acknowledged : Delivery::OnItsWay;
}

void ReadyConnections::discard(quint64 move)
{
    const auto it = std::find_if(m_handed_in.begin(), m_handed_in.end(),
                                 [move](const HandedIn &h) { return h.move == move; });
    if (it == m_handed_in.end())
        return;
    discard_connection(it->fd);
    m_handed_in.erase(it);
}

quint64 ReadyConnections::newest_untaken_move() const
{
    quint64 newest = 0;
    for (const HandedIn &handed_in : m_handed_in)
        newest = std::max(newest, handed_in.move);
    return newest;
}

bool ReadyConnections::taken_through(quint64 move) const
{
    return std::none_of(m_handed_in.cbegin(), m_handed_in.cend(),
                        [move](const HandedIn &h) { return h.move != 0 && h.move <= move; });
}

void ReadyConnections::add_waits(std::vector<pollfd> &polled) const
{
    for (const HandedIn &handed_in : m_handed_in)
        polled.push_back({handed_in.fd, POLLIN | POLLRDHUP, 0});
}

bool ReadyConnections::_collect_taken(int timeout_ms)
{
    std::vector<pollfd> polled;
    add_waits(polled);
    if (poll_each(polled, timeout_ms) <= 0)
        return false;
    // Closed by the server, reset, or (not from an INDI server) answered: taken.
    for (size_t i = polled.size(); i-- > 0;) {
        if (polled[i].revents != 0) {
            ::close(polled[i].fd);
            m_handed_in.erase(m_handed_in.begin() + long(i));
        }
    }
    return true;
}

void ReadyConnections::close_all()
{
    for (const int fd : m_fds)
        ::close(fd);
    m_fds.clear();
    for (const HandedIn &handed_in : m_handed_in)
        ::close(handed_in.fd);
    m_handed_in.clear();
    m_address.reset();
}
