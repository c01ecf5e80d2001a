#pragma once

#include "mount/indi/switchstate.h"

#include <QString>

// Builds every message Mirvalo sends to an INDI server, one line each. Every attribute value is
// escaped and quoted, as names may come from config.ini or from the server.
class IndiWriter final
{
public:
    // Sets the switches of a property of device, in the order given.
    static QString new_switch_vector(const QString &device, const QString &property,
                                     const SwitchStates &states);
    // Sets one number element of a property of device.
    static QString new_number_vector(const QString &device, const QString &property,
                                     const QString &element, double value);
    // Asks for the definitions of every device, of one device, or of one of its properties.
    static QString get_properties();
    static QString get_properties(const QString &device);
    static QString get_properties(const QString &device, const QString &property);
    // Tells the server whether to send device's BLOBs ("Never", "Also", "Only").
    static QString enable_blob(const QString &device, const QString &when);
    // A question the server answers itself, whatever its devices.
    static QString ping_request(const QString &uid);
};
