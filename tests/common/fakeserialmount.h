#pragma once

#include "pseudoterminal.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

// A mount on the far side of a pseudo-terminal, for Debian's LX200-family INDI drivers: it
// answers the handshake and the queries they send at connect and while polling, and keeps every
// command it is sent, so a test can read the serial line as the mount saw it.
class FakeSerialMount final
{
public:
    // product_name answers ":GVP#", which some drivers use to tell mounts apart
    // (OnStep wants "On-Step").
    explicit FakeSerialMount(QByteArray product_name = "Autostar");
    ~FakeSerialMount();
    FakeSerialMount(const FakeSerialMount &) = delete;
    FakeSerialMount &operator=(const FakeSerialMount &) = delete;

    // Empty on success, otherwise why the pseudo-terminal could not be opened.
    QString start();
    // The path a driver opens as its serial port (/dev/pts/N).
    QString port_path() const { return m_line.path(); }

    // Every command received so far, in order, with its terminator (":Mw#"); the handshake byte
    // shows as "ACK".
    QStringList commands() const;
    // The same without the periodic position and status queries, so motion reads plainly.
    QStringList commands_without_polls() const;
    // Polls (bounded) until command has been received; true when it was.
    bool wait_for_command(const QString &command, int timeout_ms = 5000) const;

private:
    // On the line's thread.
    void _read(const QByteArray &bytes);
    void _handle(const QByteArray &command);
    void _reply(const QByteArray &answer);

    QByteArray m_product;
    QHash<QByteArray, QByteArray> m_answers;
    QByteArray m_pending;
    mutable QMutex m_mutex;
    QStringList m_commands;
    // Last, so that its thread ends before the rest goes.
    PseudoTerminal m_line;
};
