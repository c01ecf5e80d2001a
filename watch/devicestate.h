#pragma once

#include "mount/indi/indivector.h"
#include "watch/devicereport.h"

#include <QByteArray>
#include <QSet>
#include <QString>

// Reads the device's messages, one at a time, into the report the watch publishes.
class DeviceState final
{
public:
    static constexpr int MAX_REFUSAL_LENGTH = 512;

    // The properties whose messages are worth keeping.
    static QSet<QString> properties();

    // Returns whether the message defined a property.
    bool apply(const IndiVector &vector);
    // Forgets the device: nothing is known of it on a new connection.
    void forget_device();

    DeviceReport report;

private:
    void apply_vector(const IndiVector &vector);
    void apply_park(const IndiVector &vector);
    void apply_coordinates(const IndiVector &vector);
    void apply_slew_rates(const IndiVector &vector);
    void delete_property(const QString &name);
    // property: the one the server named with it, empty for the whole device.
    void note_refusal(const QString &text, const QString &property);

    quint64 m_position = 0; // messages applied, on every connection: where in the stream we are
};
