#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

// Asks a server for its mounts and focusers off the window's thread, so a silent server never
// freezes the window. Reports only a non-empty list: a server that does not answer changes
// nothing.
class DeviceListThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceListThread)

public:
    DeviceListThread(QString host, qint64 port, QObject *parent = nullptr);

    const QString host;
    const qint64 port;

signals:
    // unconnected: the listed devices whose driver is not connected.
    void mounts_listed(const QStringList &mounts, const QStringList &unconnected);
    void focusers_listed(const QStringList &focusers, const QStringList &unconnected);

protected:
    void run() override;
};
