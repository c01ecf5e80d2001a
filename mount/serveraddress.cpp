/*
 * Turns a host and port into an IPv4 socket address and remembers the last pair that worked. A
 * dotted address is parsed in place; any other text goes to getaddrinfo on a detached thread,
 * while the caller waits in short slices so that it notices a cancel or the time limit. Both sides
 * hold the same reference-counted Lookup, so whichever finishes last frees it. Errors come back as
 * text, and an empty string means success.
 */
#include "serveraddress.h"

#include "crashsignalstack.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <thread>

namespace {

// Shared between the caller and a lookup thread that may outlive the caller's wait.
struct Lookup
{
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    QString error;
    in_addr address{};
};

void run_lookup(const std::shared_ptr<Lookup> &lookup, const QByteArray &host)
{
    const CrashSignalStack crash_stack;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = getaddrinfo(host.constData(), nullptr, &hints, &found);
    // Saved before later calls can change errno; it only counts when rc is EAI_SYSTEM.
    const int lookup_errno = errno;
    std::lock_guard<std::mutex> lock(lookup->mutex);
    if (rc != 0) {
        lookup->error = rc == EAI_SYSTEM ? QString::fromLocal8Bit(std::strerror(lookup_errno))
                                         : QString::fromLocal8Bit(gai_strerror(rc));
    } else {
        lookup->address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    // Set under the same lock as the result, so a waiter that sees done also sees the finished
    // error or address.
    lookup->done = true;
    lookup->done_changed.notify_all();
}

// getaddrinfo has no timeout of its own: it runs on a thread of its own, which is left to
// finish by itself when it takes too long.
QString lookup_ipv4(const QString &host, in_addr &address, const std::function<bool()> &cancelled)
{
    auto lookup = std::make_shared<Lookup>();
    try {
        // The host is converted here, so the thread owns its bytes and never touches the caller's
        // string.
        std::thread(run_lookup, lookup, host.toUtf8()).detach();
    } catch (const std::system_error &error) {
        return QString::fromLocal8Bit(error.what());
    }
    using namespace std::chrono;
    const auto limit = steady_clock::now() + milliseconds(ServerAddress::LOOKUP_TIMEOUT_MS);
    std::unique_lock<std::mutex> lock(lookup->mutex);
    // Testing done again after every wake-up covers spurious wakes and a lookup that finished
    // before the wait began.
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

} // namespace

QString ServerAddress::resolve(const QString &host, qint64 port,
                               const std::function<bool()> &cancelled)
{
    // Cleared first, so a failed call leaves holds() false even for the pair that resolved before.
    m_valid = false;
    if (port < 0 || port > 65535)
        return QStringLiteral("port must be 0-65535");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    if (inet_pton(AF_INET, host.toUtf8().constData(), &address.sin_addr) != 1) {
        const QString error = lookup_ipv4(host, address.sin_addr, cancelled);
        if (!error.isEmpty())
            return error;
    }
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
