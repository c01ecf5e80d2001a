#include "mount/link/serveraddress.h"

#include "common/crashsignalstack.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <thread>

namespace {

// Shared between the caller and a lookup thread that may outlive the caller's wait.
struct Lookup
{
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    QString error;
    SocketAddress address;
};

// The first IPv4 address, else the first IPv6 one: "localhost" and dual-stack names keep going
// to IPv4, where indiserver listens, and a name with only IPv6 addresses still works.
void pick_address(const addrinfo *found, SocketAddress &address)
{
    const addrinfo *picked = nullptr;
    for (const addrinfo *it = found; it; it = it->ai_next) {
        if (it->ai_family == AF_INET) {
            picked = it;
            break;
        }
        if (it->ai_family == AF_INET6 && !picked)
            picked = it;
    }
    if (!picked || picked->ai_addrlen > sizeof(address.storage))
        return;
    std::memcpy(&address.storage, picked->ai_addr, picked->ai_addrlen);
    address.length = picked->ai_addrlen;
}

QString describe(int rc, int lookup_errno)
{
    return rc == EAI_SYSTEM ? QString::fromLocal8Bit(std::strerror(lookup_errno))
                            : QString::fromLocal8Bit(gai_strerror(rc));
}

QString get_address(const QByteArray &host, int flags, SocketAddress &address)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo *found = nullptr;
    const int rc = getaddrinfo(host.constData(), nullptr, &hints, &found);
    if (rc != 0)
        return describe(rc, errno);
    pick_address(found, address);
    freeaddrinfo(found);
    return address.length > 0 ? QString() : QStringLiteral("no IPv4 or IPv6 address");
}

void run_lookup(const std::shared_ptr<Lookup> &lookup, const QByteArray &host)
{
    const CrashSignalStack crash_stack;
    SocketAddress address;
    const QString error = get_address(host, 0, address);
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->error = error;
    lookup->address = address;
    lookup->done = true;
    lookup->done_changed.notify_all();
}

// getaddrinfo has no timeout of its own: it runs on a thread of its own, which is left to
// finish by itself when it takes too long.
QString look_up(const QString &host, SocketAddress &address, const std::function<bool()> &cancelled)
{
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread(run_lookup, lookup, host.toUtf8()).detach();
    } catch (const std::system_error &error) {
        return QString::fromLocal8Bit(error.what());
    }
    using namespace std::chrono;
    const auto limit = steady_clock::now() + milliseconds(ServerAddress::LOOKUP_TIMEOUT_MS);
    std::unique_lock<std::mutex> lock(lookup->mutex);
    while (!lookup->done) {
        if (steady_clock::now() >= limit)
            return QStringLiteral("name lookup timed out");
        if (cancelled && cancelled())
            return QStringLiteral("name lookup cancelled");
        lookup->done_changed.wait_until(
            lock,
            std::min(limit, steady_clock::now() + milliseconds(ServerAddress::CANCEL_SLICE_MS)));
    }
    address = lookup->address;
    return lookup->error;
}

void set_port(SocketAddress &address, quint16 port)
{
    if (address.family() == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(&address.storage)->sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in *>(&address.storage)->sin_port = htons(port);
}

// An IPv6 address may come in brackets, as in URLs.
QByteArray without_brackets(const QString &host)
{
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    return (bracketed ? host.mid(1, host.size() - 2) : host).toUtf8();
}

} // namespace

QString ServerAddress::resolve(const QString &host, qint64 port,
                               const std::function<bool()> &cancelled)
{
    m_valid = false;
    if (port < 0 || port > 65535)
        return QStringLiteral("port must be 0-65535");
    SocketAddress address;
    // A numeric address, IPv4 or IPv6, needs no lookup.
    if (!get_address(without_brackets(host), AI_NUMERICHOST, address).isEmpty()) {
        const QString error = look_up(host, address, cancelled);
        if (!error.isEmpty())
            return error;
    }
    set_port(address, quint16(port));
    m_address = address;
    m_host = host;
    m_port = port;
    m_valid = true;
    return {};
}

bool ServerAddress::holds(const QString &host, qint64 port) const
{
    return m_valid && m_host == host && m_port == port;
}
