#include "mountstatustext.h"

#include <cmath>

namespace {

// Whole seconds of a value in units (hours or degrees), as (units, minutes, seconds).
QString sexagesimal(double value, int unit_width, const QString &pattern)
{
    const qint64 seconds = std::llround(std::abs(value) * 3600);
    return pattern.arg(seconds / 3600, unit_width, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString MountStatusText::right_ascension(double hours)
{
    return sexagesimal(std::fmod(std::fmod(hours, 24) + 24, 24), 2, QStringLiteral("%1:%2:%3"));
}

QString MountStatusText::declination(double degrees)
{
    const QChar sign = degrees < 0 ? QLatin1Char('-') : QLatin1Char('+');
    return sign + sexagesimal(degrees, 2, QStringLiteral("%1\u00B0%2\u2032%3\u2033"));
}

bool MountStatusText::link_trouble(const MountReport &report)
{
    return report.link == MountReport::Link::Lost ||
           (report.link == MountReport::Link::Connected && report.settled &&
            (!report.device_known || report.driver_connected != true || !report.has_motion()));
}

QString MountStatusText::link_line(const MountReport &report, const QString &device)
{
    switch (report.link) {
    case MountReport::Link::Connecting:
        return tr("Figyelés: csatlakozás a szerverhez…");
    case MountReport::Link::Lost:
        return report.link_error.isEmpty()
                   ? tr("Figyelés: nincs kapcsolat a szerverrel, újra %1 mp múlva")
                         .arg(report.retry_seconds)
                   : tr("Figyelés: nincs kapcsolat (%2), újra %1 mp múlva")
                         .arg(QString::number(report.retry_seconds), report.link_error);
    case MountReport::Link::Connected:
        break;
    }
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

QString MountStatusText::state_line(const MountReport &report)
{
    if (report.link != MountReport::Link::Connected || report.driver_connected != true)
        return tr("Mechanika: —");
    QString motion;
    QStringList axes;
    if (report.north_south && report.north_south->moving())
        axes << tr("É-D");
    if (report.west_east && report.west_east->moving())
        axes << tr("K-NY");
    if (report.parking)
        motion = tr("PARKOL…");
    else if (report.parked == true)
        motion = tr("PARKOLVA");
    else if (!axes.isEmpty())
        motion = tr("MOZOG (%1)").arg(axes.join(QLatin1Char(' ')));
    else if (report.slewing)
        motion = tr("MOZOG (ráállás)");
    else
        motion = tr("ÁLL");
    QString line = tr("Mechanika: %1").arg(motion);
    if (report.ra_hours && report.dec_degrees)
        line += QStringLiteral("  RA %1  Dec %2")
                    .arg(right_ascension(*report.ra_hours), declination(*report.dec_degrees));
    return line;
}
