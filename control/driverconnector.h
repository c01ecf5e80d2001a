#pragma once

#include "mount/link/devicetarget.h"

#include <QObject>
#include <QString>

// Connects a device's driver on the user's word (its CONNECTION switched to CONNECT), off the
// window's thread: a server that does not answer holds nothing. What the driver makes of it comes
// with the device's reports.
class DriverConnector final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DriverConnector)

public:
    explicit DriverConnector(QObject *parent = nullptr);
    // Waits for a request still on its way (each is bounded by the link's timeouts).
    ~DriverConnector() override;

    void connect_driver(const DeviceTarget &target);
    // The message sent, for the device.
    static QByteArray connect_message(const QString &device);

signals:
    // error is empty once the server has the request.
    void sent(const DeviceTarget &target, const QString &error);
};
