#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTcpSocket>

// A bare INDI client over TCP for tests and benchmarks of focusers: it sends XML as written and
// keeps every definition and update of one device in the order they came, so a test can read
// which states a property went through and when.
class RawIndiClient final
{
public:
    struct Update
    {
        QString property;
        QString state;
        // element -> text
        QMap<QString, QString> elements;
        qint64 received_ms = 0;
    };

    explicit RawIndiClient(QString device);

    // Connects and asks for the device's properties; false when the server is not there.
    bool open(quint16 port);
    void send_number(const QString &property, const QString &element, double value);
    void send_switch(const QString &property, const QString &element);

    // Reads (bounded) until a message of property in state came after the first `from` updates;
    // returns its index in updates(), or -1.
    int wait_for_state(const QString &property, const QString &state, int from = 0,
                       int timeout_ms = 10000);
    // Reads what the server sent over the next milliseconds.
    void read_for(int milliseconds);
    const QList<Update> &updates() const { return m_updates; }
    // The states property went through, in order, from index from of updates().
    QStringList states(const QString &property, int from = 0) const;
    // The last value of element of property, or empty.
    QString last_value(const QString &property, const QString &element) const;
    qint64 elapsed_ms() const;

private:
    void _send(const QByteArray &xml);
    bool _read(int timeout_ms);
    void _parse(const QByteArray &messages);

    QString m_device;
    QTcpSocket m_socket;
    QByteArray m_pending;
    QList<Update> m_updates;
    qint64 m_opened_ms = 0;
};
