/*
 * Waits for focus on the device field, queries the server on a DeviceListThread and puts the reply
 * into the completer's model. m_fetch is set from the creation of that thread until its finished
 * handler runs, so one picker has at most one query under way.
 */
#include "app/devicepicker.h"

#include "app/devicenamemodel.h"
#include "mount/discovery/devicelistthread.h"

#include <QCompleter>
#include <QEvent>
#include <QLineEdit>

DevicePicker::DevicePicker(QLineEdit *host, QLineEdit *port, QLineEdit *device, QObject *parent,
                           Kind kind)
    : QObject(parent), m_host(host), m_port(port), m_device(device), m_kind(kind),
      m_model(new DeviceNameModel(this)), m_completer(new QCompleter(m_model, this))
{
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchContains);
    m_device->setCompleter(m_completer);
    m_device->installEventFilter(this);
}

bool DevicePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_device && event->type() == QEvent::FocusIn)
        _fetch_if_target_changed();
    return QObject::eventFilter(watched, event);
}

void DevicePicker::_fetch_if_target_changed()
{
    const QString host = m_host->text().trimmed();
    bool number = false;
    const qint64 port = m_port->text().trimmed().toLongLong(&number);
    // A port such as "abc" leaves number false, and no thread is started for it.
    if (!m_device->isEnabled() || !number || m_fetch ||
        (host == m_asked_host && port == m_asked_port))
        return;
    m_fetch = new DeviceListThread(host, port, this);
    // Counted as asked only once a list came: a server down now may be up at the next visit.
    const auto listed = m_kind == Kind::Mounts ? &DeviceListThread::mounts_listed
                                               : &DeviceListThread::focusers_listed;
    // Host and port are captured by value: if the user edits the fields during the query, the
    // server that answered is remembered, not the new text.
    connect(m_fetch, listed, this,
            [this, host, port](const QStringList &devices, const QStringList &unconnected) {
                m_asked_host = host;
                m_asked_port = port;
                _offer(devices, unconnected);
            });
    // Runs after a failed query too, so the next visit to the field can start another.
    connect(m_fetch, &QThread::finished, this, [this] {
        m_fetch->deleteLater();
        m_fetch = nullptr;
    });
    m_fetch->start();
}

void DevicePicker::_offer(const QStringList &devices, const QStringList &unconnected)
{
    m_model->set_devices(devices, unconnected);
    // Shown at once only to a user still in the field; otherwise it waits for the next typing.
    if (!m_device->hasFocus() || !m_device->isEnabled())
        return;
    // The empty prefix matches every name, so the list opens in full even when the field already
    // holds text.
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
}
