#pragma once

#include "tiedprocess.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>

// A real indiserver on a free loopback port with its own local socket path and its own HOME, and
// one telescope driver, connected: the simulator by default, a serial driver pointed at a
// pseudo-terminal, or any other driver (a program name or an absolute path). Or several drivers,
// each under a name of its own, started through the server's FIFO.
class IndiServerFixture final
{
public:
    // One driver of several: program, the device name it gets (start ... -n "NAME": no double
    // quote in it), and the property defined once it is connected.
    struct NamedDriver
    {
        QString program;
        QString device;
        QString ready_property;
    };

    explicit IndiServerFixture(QString device_name = QStringLiteral("Skywatcher Alt-Az"));
    // A serial driver (e.g. "indi_lx200generic", whose device is "Standard LX200") whose mount
    // answers on serial_port. ready_property is defined once the driver is connected. With an
    // empty serial_port, a driver that needs no port, named device_name through INDIDEV.
    IndiServerFixture(QString device_name, QString driver, QString serial_port,
                      QString ready_property = QStringLiteral("TELESCOPE_SLEW_RATE"));
    // Every driver connected under its name; the first is the fixture's device.
    explicit IndiServerFixture(QList<NamedDriver> drivers);
    ~IndiServerFixture();

    // Empty on success, otherwise why the server could not be brought up. Started again after
    // stop(), it listens on the same port.
    QString start();
    void stop();
    // Added to the server's environment, which its driver inherits: how a test driver behaves.
    // Takes effect at the next start().
    void set_driver_environment(const QMap<QString, QString> &variables);
    // Stops the server process in its tracks (SIGSTOP), and lets it go on: a stalled server.
    void pause();
    void resume();
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_server.processId(); }
    QString device_name() const { return m_device; }

    // "ELEMENT" -> "On"/"Off"/value for one property, read with indi_getprop.
    QMap<QString, QString> property(const QString &name) const;
    // The state the server reports for property ("Idle", "Ok", "Busy", "Alert"), or empty.
    QString property_state(const QString &name) const;
    // Sets one element as another client would: "PROPERTY.ELEMENT=value", with indi_setprop.
    void set_property(const QString &assignment) const;
    // Polls (bounded) until ELEMENT of property has the value.
    bool wait_for(const QString &property, const QString &element, const QString &value,
                  int timeout_ms = 5000) const;
    // The same for another device of the server.
    QMap<QString, QString> property_of(const QString &device, const QString &name) const;
    QString property_state_of(const QString &device, const QString &name) const;
    void set_property_of(const QString &device, const QString &assignment) const;

private:
    // The server's answer to a query for one property, up to the end of its definition.
    QByteArray _definition(const QString &device, const QString &name) const;
    QString _connect();
    QString _connect_named();
    QString _start_named_drivers();

    QString m_device;
    QString m_driver = QStringLiteral("indi_simulator_telescope");
    QString m_serial_port;
    QString m_ready_property = QStringLiteral("TELESCOPE_SLEW_RATE");
    QMap<QString, QString> m_driver_environment;
    QList<NamedDriver> m_named; // started through the FIFO when not empty
    quint16 m_port = 0;
    QTemporaryDir m_dir;
    TiedProcess m_server;
};
