#include "app/devicenamemodel.h"

void DeviceNameModel::set_devices(const QStringList &devices, const QStringList &unconnected)
{
    m_unconnected = QSet<QString>(unconnected.cbegin(), unconnected.cend());
    setStringList(devices);
}

QVariant DeviceNameModel::data(const QModelIndex &index, int role) const
{
    const QVariant name = QStringListModel::data(index, role);
    // The completer fills the field from the edit role: the bare name.
    if (role != Qt::DisplayRole || !m_unconnected.contains(name.toString()))
        return name;
    return tr("%1 (meghajtó nincs csatlakoztatva)").arg(name.toString());
}
