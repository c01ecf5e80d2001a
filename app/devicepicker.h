#pragma once

#include <QObject>
#include <QString>

class DeviceListThread;
class DeviceNameModel;
class QCompleter;
class QLineEdit;

// Offers the server's mounts (or its focusers) as completions of a device field. The list is
// fetched when the user enters the field and host or port differ from the last ones that gave a
// list; typing any name still works. A device whose driver is not connected yet is offered too,
// marked so. A disabled field (control runs) fetches nothing.
class DevicePicker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevicePicker)

public:
    enum class Kind { Mounts, Focusers };

    DevicePicker(QLineEdit *host, QLineEdit *port, QLineEdit *device, QObject *parent = nullptr,
                 Kind kind = Kind::Mounts);

    QCompleter *completer() const { return m_completer; }
    // The running fetch, if any; it ends within the query's time limit plus one receive.
    DeviceListThread *fetch() const { return m_fetch; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _fetch_if_target_changed();
    void _offer(const QStringList &devices, const QStringList &unconnected);

    QLineEdit *m_host;
    QLineEdit *m_port;
    QLineEdit *m_device;
    Kind m_kind;
    DeviceNameModel *m_model;
    QCompleter *m_completer;
    DeviceListThread *m_fetch = nullptr;
    QString m_asked_host;
    qint64 m_asked_port = -1;
};
