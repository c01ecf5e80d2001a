#pragma once

#include "mount/indi/indivector.h"

#include <QString>
#include <QStringList>
#include <optional>

// What a device's definitions of TELESCOPE_SLEW_RATE and TELESCOPE_TRACK_STATE say: its slew
// rates, the one in use, and whether it tracks. Read from messages already read once.
struct RateAndTrackingDefinition
{
    // What a server sends reaches the window and every wheel step's message,
    // so it is capped. INDI itself allows 64 characters for a label.
    static constexpr int MAX_RATES = 256;
    static constexpr int MAX_LABEL_LENGTH = 64;
    static constexpr int MAX_NAME_LENGTH = 256;

    QStringList names;
    QStringList labels;
    std::optional<int> on_index; // the last kept switch that is On
    int shortened_labels = 0;    // labels cut to MAX_LABEL_LENGTH
    int long_names = 0;          // switches left out for a name past MAX_NAME_LENGTH
    int extra_rates = 0;         // switches left out past MAX_RATES
    // Whether the last switch On in the tracking state's definition is TRACK_ON; none when no
    // switch is On.
    std::optional<bool> tracking;

    // Takes the rates from a definition of TELESCOPE_SLEW_RATE (replacing those read before) or
    // the state from one of TELESCOPE_TRACK_STATE; returns whether vector was either.
    bool read(const IndiVector &vector);

    // One console line for each cap that changed the server's list.
    QStringList cap_notices() const;
};
