#pragma once

#include <QString>

// The names of the INDI standard telescope properties that Mirvalo sets and reads.
namespace IndiNames {

inline const QString CONNECTION = QStringLiteral("CONNECTION");
inline const QString MOTION_NS = QStringLiteral("TELESCOPE_MOTION_NS");
inline const QString MOTION_WE = QStringLiteral("TELESCOPE_MOTION_WE");
inline const QString PARK = QStringLiteral("TELESCOPE_PARK");
inline const QString COORDINATES = QStringLiteral("EQUATORIAL_EOD_COORD");
inline const QString TRACK_STATE = QStringLiteral("TELESCOPE_TRACK_STATE");
inline const QString SLEW_RATE = QStringLiteral("TELESCOPE_SLEW_RATE");

} // namespace IndiNames
