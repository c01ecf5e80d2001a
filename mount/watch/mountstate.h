#pragma once

#include "mount/watch/mountreport.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// Reads the device's messages, one at a time, into the report the watch publishes.
class MountState final
{
public:
    static constexpr int MAX_REFUSAL_LENGTH = 512;

    // The properties whose messages are worth keeping.
    static QSet<QString> properties();

    // Returns whether the message defined a property.
    bool apply(const QByteArray &message);
    // Forgets the device: nothing is known of it on a new connection.
    void forget_device();

    MountReport report;

private:
    struct Vector
    {
        QString tag;
        QString name;
        QString state;
        QString message;
        QHash<QString, QString> elements; // name -> text, trimmed
    };

    static Vector read_vector(const QByteArray &message);
    void apply_vector(const Vector &vector, const QByteArray &message);
    void apply_park(const Vector &vector);
    void apply_slew_rates(const Vector &vector, const QByteArray &message);
    void delete_property(const QString &name);
    // property: the one the server named with it, empty for the whole device.
    void note_refusal(const QString &text, const QString &property);

    quint64 m_position = 0; // messages applied, on every connection: where in the stream we are
};
