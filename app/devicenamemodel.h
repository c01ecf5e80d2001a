#pragma once

#include <QCoreApplication>
#include <QSet>
#include <QStringListModel>

// The device names a field offers: each completes to its bare name, and the list shows a device
// whose driver is not connected yet as such.
class DeviceNameModel final : public QStringListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceNameModel)

public:
    explicit DeviceNameModel(QObject *parent = nullptr) : QStringListModel(parent) {}

    void set_devices(const QStringList &devices, const QStringList &unconnected);
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QSet<QString> m_unconnected;
};
