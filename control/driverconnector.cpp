/*
 * Sends each connect request on a thread of its own, so the caller goes on at once and the outcome
 * comes back later through sent.
 */
#include "control/driverconnector.h"

#include "mount/indi/indinames.h"
#include "mount/indi/indiwriter.h"
#include "mount/link/oneshotlink.h"

#include <QPointer>
#include <QThread>

DriverConnector::DriverConnector(QObject *parent) : QObject(parent)
{
    // A queued connection to sent can carry the target only when its type is registered.
    qRegisterMetaType<DeviceTarget>();
}

DriverConnector::~DriverConnector()
{
    // Destroying a QThread that still runs aborts the program, so the child threads must end
    // before QObject deletes them.
    for (QThread *request : findChildren<QThread *>())
        request->wait();
}

QByteArray DriverConnector::connect_message(const QString &device)
{
    return IndiWriter::new_switch_vector(
               device, IndiNames::CONNECTION,
               {{IndiNames::CONNECT, true}, {IndiNames::DISCONNECT, false}})
        .toUtf8();
}

void DriverConnector::connect_driver(const DeviceTarget &target)
{
    QPointer<DriverConnector> self(this);
    QThread *request = QThread::create([self, target] {
        OneShotLink link;
        const QString error = link.send(target.host, target.port, connect_message(target.device));
        // Told on this object's thread; the destructor waits for the request, so self holds.
        QMetaObject::invokeMethod(
            self, [self, target, error] { emit self->sent(target, error); }, Qt::QueuedConnection);
    });
    request->setParent(this);
    // Without this, finished threads would pile up as children until the connector goes.
    connect(request, &QThread::finished, request, &QObject::deleteLater);
    request->start();
}
