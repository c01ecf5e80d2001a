#pragma once

#include "watch/focuserreport.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

// What the watched device reports, as the watch last heard it: the link and the fields every device
// shares, the mount's part (its axes, park, rates and tracking, which the window shows and the
// proxy takes its next rate or tracking step from) and the focuser's part (focuser).
struct DeviceReport
{
    enum class Link {
        Connecting, // no connection to the server yet
        Connected,  // connected to the server
        Lost,       // the connection broke or was refused; trying again
    };

    // Which side of the pier the driver says the mount is on (a German equatorial mount's side
    // after a meridian flip). Drivers are known to get it wrong: a hint, never acted on.
    enum class PierSide { East, West };

    // One motion axis: the switch that is On (empty: none) and the vector's state.
    struct Axis
    {
        QString on;
        QString state;
        // An axis moves, or the mount slews to a target or its park position.
        bool moving() const;
        bool operator==(const Axis &other) const { return on == other.on && state == other.state; }
    };

    Link link = Link::Connecting;
    QString link_error;        // why the last connection failed or broke
    int retry_seconds = 0;     // pause before the next attempt while Lost
    bool server_heard = false; // the server has sent anything at all on this connection
    bool settled = false;      // no new definition for a while: what is missing is missing
    bool device_known = false;
    std::optional<bool> driver_connected; // CONNECTION, when defined
    std::optional<Axis> north_south;      // TELESCOPE_MOTION_NS, when defined
    std::optional<Axis> west_east;        // TELESCOPE_MOTION_WE, when defined
    std::optional<bool> parked;           // TELESCOPE_PARK, when defined
    bool parking = false;                 // parked, but still on its way (Busy)
    bool slewing = false;                 // EQUATORIAL_EOD_COORD Busy: a slew to a target
    std::optional<double> ra_hours;       // EQUATORIAL_EOD_COORD
    std::optional<double> dec_degrees;
    std::optional<bool> tracking;      // TELESCOPE_TRACK_STATE, when defined
    bool abort_defined = false;        // TELESCOPE_ABORT_MOTION: the driver can abort a motion
    std::optional<PierSide> pier_side; // TELESCOPE_PIER_SIDE, when one side is On
    QStringList rate_names;            // TELESCOPE_SLEW_RATE, capped like the discovery
    QStringList rate_labels;
    int rate_index = -1; // the rate that is On, -1 when none
    // The device's last warning, error or refusal, and a count that tells a new one from a repeat.
    QString refusal;
    quint64 refusal_count = 0;
    // The property the server named with the last refusal (an Alert on a vector, or a warning in
    // its message); empty for a message to the whole device.
    QString refusal_property;
    // Where in the stream the last refusal came, and the last set*Vector of each property our
    // commands set (motion, slew rate, tracking: its driver's answer to a command), counted in
    // the device's messages: tells which came first when both reach the window in one report.
    quint64 refusal_position = 0;
    QMap<QString, quint64> set_positions;
    // Motion properties (an axis, the coordinates of a slew, the park) deleted while they reported
    // motion, until defined again: the mount may still move, and nothing says whether it does.
    QStringList motion_unknown;
    // What the device reports as a focuser, when it is one.
    FocuserReport focuser;

    // The device has a motion axis: defined, or deleted while it moved (unknown, not absent).
    bool has_motion() const;
    // An axis moves, or the mount slews to a target or its park position.
    bool moving() const;
    // A motion axis moves (what our commands start and stop).
    bool axis_moving() const;
    // A motion axis reports Busy, whatever its switches say.
    bool axis_busy() const;
    // The tracking state, when it is reported and differs from before's.
    std::optional<bool> new_tracking(const DeviceReport &before) const;
    // A rate is On, and it or the rates' labels differ from before's.
    bool new_rate(const DeviceReport &before) const;
    // The definitions are complete enough to start control from them.
    bool holds_definitions() const;
    // The device is defined on a connected server, its driver connected and both motion axes
    // defined: a move of ours can reach it.
    bool motion_defined() const;
    // The same, once the definitions have settled (the rates are in). Another client's arrival
    // makes the driver define everything again, so settled alone comes and goes.
    bool motion_ready() const { return motion_defined() && settled; }
    bool operator==(const DeviceReport &other) const;
    bool operator!=(const DeviceReport &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(DeviceReport)
