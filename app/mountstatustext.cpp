/*
 * Turns a DeviceReport into the Hungarian status text and decides whether it is to be shown as a
 * problem. line() picks between the alarm, the link text and the mount's state, and alarming()
 * tests the matching conditions, so a change to one usually needs the other changed too.
 * Everything is computed from the arguments; no state is kept between calls.
 */
#include "app/mountstatustext.h"

#include "mount/indi/indinames.h"

#include <cmath>

namespace {

constexpr qint64 SECONDS_PER_DAY = 24 * 3600;

// Whole seconds, as (units, minutes, seconds).
QString sexagesimal(qint64 seconds, const QString &pattern)
{
    // Takes a count that is not negative, as the remainders would carry a minus sign too;
    // declination() therefore passes the absolute value. 45000 gives 12, 30 and 00.
    return pattern.arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool is_right_ascension(double hours)
{
    // 24 itself is let through, and right_ascension() then writes it as 00:00:00. The finite test
    // also keeps out NaN and the infinities.
    return std::isfinite(hours) && hours >= 0 && hours <= 24;
}

bool is_declination(double degrees)
{
    return std::isfinite(degrees) && degrees >= -90 && degrees <= 90;
}

} // namespace

QString MountStatusText::line(const DeviceReport &report, const QString &device,
                              const QString &alarm)
{
    if (!alarm.isEmpty())
        return alarm;
    // A connected link without trouble goes on to state_line(), even before the report is settled;
    // the state then reads "—" while the driver is not known to be connected.
    if (link_trouble(report) || report.link != DeviceReport::Link::Connected)
        return link_line(report, device);
    return state_line(report);
}

bool MountStatusText::alarming(const DeviceReport &report, const QString &alarm)
{
    // The motion counts as unknown only where state_line() gets past its own link and driver test;
    // otherwise the line shows no motion at all.
    const bool unknown = report.link == DeviceReport::Link::Connected &&
                         report.driver_connected == true && motion_unknown(report);
    return !alarm.isEmpty() || link_trouble(report) || unknown;
}

QString MountStatusText::right_ascension(double hours)
{
    if (!std::isfinite(hours))
        return QStringLiteral("—");
    // 23:59:59.6 rounds to the next day's 00:00:00, not to 24:00:00.
    const double day_hours = std::fmod(std::fmod(hours, 24) + 24, 24);
    // The double fmod folds values outside the day into it: -1 becomes 23 hours. Rounding can
    // still reach 86400, which the last remainder turns into 0.
    const qint64 seconds = std::llround(day_hours * 3600) % SECONDS_PER_DAY;
    return sexagesimal(seconds, QStringLiteral("%1:%2:%3"));
}

QString MountStatusText::declination(double degrees)
{
    if (!is_declination(degrees))
        return QStringLiteral("—");
    // The sign is split off before rounding, so that degrees, minutes and seconds come from one
    // positive count: -12.5 gives 45000 seconds and -12°30′00″. At -0.0001 the 0.36 seconds round
    // to 0, and the sign is plus.
    const qint64 seconds = std::llround(std::abs(degrees) * 3600);
    // What rounds to zero has no sign.
    const QChar sign = degrees < 0 && seconds > 0 ? QLatin1Char('-') : QLatin1Char('+');
    return sign + sexagesimal(seconds, QStringLiteral("%1\u00B0%2\u2032%3\u2033"));
}

bool MountStatusText::link_trouble(const DeviceReport &report)
{
    // A lost link is trouble at once. On a live link, a missing device, driver or motion counts
    // only once the report is settled, since until then the answer may still be on its way.
    return report.link == DeviceReport::Link::Lost ||
           (report.link == DeviceReport::Link::Connected && report.settled &&
            (!report.device_known || report.driver_connected != true || !report.has_motion()));
}

QString MountStatusText::link_line(const DeviceReport &report, const QString &device)
{
    switch (report.link) {
    case DeviceReport::Link::Connecting:
        return tr("Figyelés: csatlakozás a szerverhez…");
    case DeviceReport::Link::Lost:
        // The two-argument arg() fills both places in one pass, so a percent sign inside the error
        // text is not taken for a place marker.
        return report.link_error.isEmpty()
                   ? tr("Figyelés: nincs kapcsolat a szerverrel, újra %1 mp múlva")
                         .arg(report.retry_seconds)
                   : tr("Figyelés: nincs kapcsolat (%2), újra %1 mp múlva")
                         .arg(QString::number(report.retry_seconds), report.link_error);
    case DeviceReport::Link::Connected:
        break;
    }
    // The checks go from server to device to driver to motion, so the first one missing is the one
    // named. Before the report is settled, an unknown device is only news of a connected server.
    if (!report.device_known && report.settled)
        return report.server_heard ? tr("Figyelés: a(z) '%1' eszköz nincs a szerveren").arg(device)
                                   : tr("Figyelés: a szerver nem válaszol");
    if (!report.device_known)
        return tr("Figyelés: szerver csatlakozva");
    if (report.driver_connected != true)
        return tr("Figyelés: az eszköz meghajtója nincs csatlakoztatva");
    if (report.settled && !report.has_motion())
        return tr("Figyelés: az eszköznek nincs kézi mozgatása");
    return tr("Figyelés: szerver csatlakozva");
}

bool MountStatusText::motion_unknown(const DeviceReport &report)
{
    // Movement that is seen, or a mount known to be parked, settles the question even if some
    // property's state is unknown.
    return !report.motion_unknown.isEmpty() && !report.moving() && report.parked != true;
}

QString MountStatusText::state_line(const DeviceReport &report)
{
    if (report.link != DeviceReport::Link::Connected || report.driver_connected != true)
        return tr("Mechanika: —");
    QString motion;
    QStringList axes;
    if (report.north_south && report.north_south->moving())
        axes << tr("É-D");
    if (report.west_east && report.west_east->moving())
        axes << tr("K-NY");
    // The order is the priority: parking and parked hide axis movement, and a moving axis hides
    // slewing. Unknown comes just before the standstill text, so that a mount is not called still
    // while a motion property is in doubt.
    if (report.parking)
        motion = tr("PARKOL…");
    else if (report.parked == true)
        motion = tr("PARKOLVA");
    else if (!axes.isEmpty())
        motion = tr("MOZOG (%1)").arg(axes.join(QLatin1Char(' ')));
    else if (report.slewing)
        motion = tr("MOZOG (ráállás)");
    else if (motion_unknown(report))
        motion = tr("MOZGÁS ISMERETLEN (%1)").arg(unknown_motion(report.motion_unknown));
    else
        motion = tr("ÁLL");
    QString line = tr("Mechanika: %1").arg(motion);
    // Both coordinates must be present and in range, or neither is shown: a declination of 95
    // drops the right ascension as well.
    if (report.ra_hours && report.dec_degrees && is_right_ascension(*report.ra_hours) &&
        is_declination(*report.dec_degrees))
        line += QStringLiteral("  RA %1  Dec %2")
                    .arg(right_ascension(*report.ra_hours), declination(*report.dec_degrees));
    const QString hint = pier_side_hint(report);
    if (!hint.isEmpty())
        line += QLatin1Char('\n') + hint;
    return line;
}

QString MountStatusText::pier_side_hint(const DeviceReport &report)
{
    if (!report.pier_side)
        return QString();
    return *report.pier_side == DeviceReport::PierSide::East
               ? tr("Pillér oldal: KELET (a meghajtó szerint)")
               : tr("Pillér oldal: NYUGAT (a meghajtó szerint)");
}

// The motion properties whose state is unknown, named as the line names the axes.
QString MountStatusText::unknown_motion(const QStringList &properties)
{
    // The names follow the order of these checks, not that of the list, and a property that is
    // none of the four adds nothing.
    QStringList names;
    if (properties.contains(IndiNames::MOTION_NS))
        names << tr("É-D");
    if (properties.contains(IndiNames::MOTION_WE))
        names << tr("K-NY");
    if (properties.contains(IndiNames::COORDINATES))
        names << tr("ráállás");
    if (properties.contains(IndiNames::PARK))
        names << tr("parkolás");
    return names.join(QLatin1Char(' '));
}
