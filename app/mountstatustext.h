#pragma once

#include "watch/devicereport.h"

#include <QCoreApplication>
#include <QString>

// The window's lines about what the mount reports: how the watch is linked, and the mount's own
// state (moving or not, parked, where it points).
class MountStatusText final
{
    Q_DECLARE_TR_FUNCTIONS(MountStatusText)

public:
    // The one line shown: the alarm if there is one, else the link's trouble or state while it is
    // not connected, else the mount's state.
    static QString line(const DeviceReport &report, const QString &device, const QString &alarm);
    // Whether that line is shown red: an alarm, a trouble, or a motion not known.
    static bool alarming(const DeviceReport &report, const QString &alarm);
    // Empty when the mount's state line says everything.
    static QString link_line(const DeviceReport &report, const QString &device);
    // The mount's state; below it, the pier side the driver reports, when it reports one.
    static QString state_line(const DeviceReport &report);
    // The pier side as a hint (drivers get it wrong at times): empty when none is reported.
    static QString pier_side_hint(const DeviceReport &report);
    // hh:mm:ss (of the day: 24 h is 00:00:00) and ±dd°mm′ss″, rounded to the second; "—" for
    // what is no right ascension (not finite) or declination (not finite, or beyond ±90°).
    static QString right_ascension(double hours);
    static QString declination(double degrees);
    // Whether the link line is a problem (shown red) rather than news.
    static bool link_trouble(const DeviceReport &report);
    // Whether the state line says the motion is not known (shown red: it may be moving).
    static bool motion_unknown(const DeviceReport &report);

private:
    static QString unknown_motion(const QStringList &properties);
};
