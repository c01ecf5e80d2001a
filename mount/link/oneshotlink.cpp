/*
 * Sends one message on a fresh connection, to an address kept between calls. The lookup runs only
 * when m_server holds none for this host and port, and a failed lookup or delivery drops the
 * address, so the next call looks it up again.
 */
#include "mount/link/oneshotlink.h"

#include "common/consoleline.h"
#include "mount/link/oneshotsocket.h"

#include <QCoreApplication>

QString OneShotLink::send(const QString &host, qint64 port, const QByteArray &message)
{
    QString error;
    if (!m_server.holds(host, port))
        error = m_server.resolve(host, port);
    // Local to the call, so its destructor closes the connection on every return.
    OneShotSocket socket;
    if (error.isEmpty())
        error = socket.deliver(m_server.address(), message);
    if (error.isEmpty())
        return error;
    // The server may have moved, or come back under another address.
    m_server.invalidate();
    print_console_line(QCoreApplication::translate("OneShotLink", "INDI Socket hiba (%1:%2): %3")
                           .arg(host)
                           .arg(port)
                           .arg(error));
    return error;
}
