#pragma once

#include "mount/indi/indinames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The slew rates read from a server's TELESCOPE_SLEW_RATE definition.
struct SlewRateDefinition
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

    // Finds the definition in raw answer bytes. Undecodable bytes and NULs are
    // dropped. A definition that is not well-formed XML sets error; an answer
    // without the definition gives empty names and no error.
    // Other one-of-many switch properties read the same way. With a device, only
    // that device's definition counts.
    static SlewRateDefinition parse(const QByteArray &answer, QString &error,
                                    const QString &property = IndiNames::SLEW_RATE,
                                    const QString &device = QString());

    // One console line for each cap that changed the server's list.
    QStringList cap_notices() const;
};
