/*
 * Holds the spellings that INDI messages are built from and compared with, as shared strings, plus
 * two interface bits. The names come in two kinds: XML element names, and names carried in a name
 * attribute, where a vector's name is followed by those of its members. Comparison is exact, so a
 * change of case or one letter makes a lookup find nothing without an error.
 */
#pragma once

#include <QString>

// The names Mirvalo writes and reads: the INDI elements of the messages, and the standard
// telescope properties it sets and reads.
namespace IndiNames {

inline const QString PROTOCOL_VERSION = QStringLiteral("1.7");

inline const QString GET_PROPERTIES = QStringLiteral("getProperties");
inline const QString ENABLE_BLOB = QStringLiteral("enableBLOB");
inline const QString PING_REQUEST = QStringLiteral("pingRequest");
inline const QString NEW_SWITCH_VECTOR = QStringLiteral("newSwitchVector");
inline const QString ONE_SWITCH = QStringLiteral("oneSwitch");
// The framer's MESSAGE_TAGS repeats the top-level element names as plain char data, so the two
// must agree. Member elements such as defSwitch stay out of that list: there they would cut the
// vector holding them.
inline const QString DEF_SWITCH_VECTOR = QStringLiteral("defSwitchVector");
inline const QString DEF_SWITCH = QStringLiteral("defSwitch");
inline const QString NEW_NUMBER_VECTOR = QStringLiteral("newNumberVector");
inline const QString ONE_NUMBER = QStringLiteral("oneNumber");
// IndiStreamFramer's device filter passes these two on by device alone, because a message names no
// property and a delProperty may name none.
inline const QString MESSAGE = QStringLiteral("message");
inline const QString DEL_PROPERTY = QStringLiteral("delProperty");

inline const QString CONNECTION = QStringLiteral("CONNECTION");
inline const QString CONNECT = QStringLiteral("CONNECT");
inline const QString DISCONNECT = QStringLiteral("DISCONNECT");
// What a driver is, told also before it connects: a mask of its interfaces.
inline const QString DRIVER_INFO = QStringLiteral("DRIVER_INFO");
inline const QString DRIVER_INTERFACE = QStringLiteral("DRIVER_INTERFACE");
// Bits, to be tested with & and not for equality: a driver that is telescope and focuser has at
// least 1 + 8 = 9, and 9 & 8 is still nonzero.
constexpr unsigned TELESCOPE_INTERFACE = 1U << 0;
constexpr unsigned FOCUSER_INTERFACE = 1U << 3;
// Each axis is a vector of its own, so a diagonal move takes a message for each.
inline const QString MOTION_NS = QStringLiteral("TELESCOPE_MOTION_NS");
inline const QString MOTION_WE = QStringLiteral("TELESCOPE_MOTION_WE");
inline const QString MOTION_NORTH = QStringLiteral("MOTION_NORTH");
inline const QString MOTION_SOUTH = QStringLiteral("MOTION_SOUTH");
inline const QString MOTION_EAST = QStringLiteral("MOTION_EAST");
inline const QString MOTION_WEST = QStringLiteral("MOTION_WEST");
inline const QString PARK = QStringLiteral("TELESCOPE_PARK");
inline const QString COORDINATES = QStringLiteral("EQUATORIAL_EOD_COORD");
inline const QString TRACK_STATE = QStringLiteral("TELESCOPE_TRACK_STATE");
inline const QString SLEW_RATE = QStringLiteral("TELESCOPE_SLEW_RATE");
inline const QString TRACK_ON = QStringLiteral("TRACK_ON");
inline const QString ABORT_MOTION = QStringLiteral("TELESCOPE_ABORT_MOTION");
inline const QString ABORT = QStringLiteral("ABORT");
inline const QString PIER_SIDE = QStringLiteral("TELESCOPE_PIER_SIDE");
inline const QString PIER_EAST = QStringLiteral("PIER_EAST");
inline const QString PIER_WEST = QStringLiteral("PIER_WEST");

// The standard focuser properties.
inline const QString FOCUS_MOTION = QStringLiteral("FOCUS_MOTION");
inline const QString FOCUS_INWARD = QStringLiteral("FOCUS_INWARD");
inline const QString FOCUS_OUTWARD = QStringLiteral("FOCUS_OUTWARD");
// The vector's name and its member's name are easily swapped: the member's is the one
// IndiVector::text_of takes.
inline const QString REL_FOCUS_POSITION = QStringLiteral("REL_FOCUS_POSITION");
inline const QString FOCUS_RELATIVE_POSITION = QStringLiteral("FOCUS_RELATIVE_POSITION");
inline const QString ABS_FOCUS_POSITION = QStringLiteral("ABS_FOCUS_POSITION");
inline const QString FOCUS_ABSOLUTE_POSITION = QStringLiteral("FOCUS_ABSOLUTE_POSITION");
inline const QString FOCUS_MAX = QStringLiteral("FOCUS_MAX");
inline const QString FOCUS_MAX_VALUE = QStringLiteral("FOCUS_MAX_VALUE");
inline const QString FOCUS_TIMER = QStringLiteral("FOCUS_TIMER");
inline const QString FOCUS_TIMER_VALUE = QStringLiteral("FOCUS_TIMER_VALUE");
inline const QString FOCUS_ABORT_MOTION = QStringLiteral("FOCUS_ABORT_MOTION");

} // namespace IndiNames
