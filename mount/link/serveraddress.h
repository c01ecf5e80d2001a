#pragma once

#include "mount/link/socketaddress.h"

#include <QString>
#include <functional>

// The INDI server's address (IPv4, or IPv6 when that is all there is), looked up once and reused by
// every command until a connection fails. A name lookup is bounded, so a stalled resolver cannot
// hold a command (or a stop) longer than the connect limit.
class ServerAddress final
{
public:
    static constexpr int LOOKUP_TIMEOUT_MS = 1000;
    static constexpr int CANCEL_SLICE_MS = 50;

    // Resolves host and port; empty on success, otherwise why not. A numeric address needs no
    // lookup. Leaves the address invalid on failure. A lookup stops waiting once cancelled()
    // holds, looked at every CANCEL_SLICE_MS.
    QString resolve(const QString &host, qint64 port, const std::function<bool()> &cancelled = {});
    // Whether the address is valid for exactly this host and port.
    bool holds(const QString &host, qint64 port) const;
    void invalidate() { m_valid = false; }
    const SocketAddress &address() const { return m_address; }

private:
    SocketAddress m_address;
    QString m_host;
    qint64 m_port = -1;
    bool m_valid = false;
};
