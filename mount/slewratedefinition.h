#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The slew rates read from a server's TELESCOPE_SLEW_RATE definition.
struct SlewRateDefinition
{
    QStringList names;
    QStringList labels;
    std::optional<int> on_index; // the last switch that is On

    // Finds the definition in raw answer bytes. Undecodable bytes are
    // dropped. A definition that is not well-formed XML sets error; an answer
    // without the definition gives empty names and no error.
    static SlewRateDefinition parse(const QByteArray &answer, QString &error);
};
