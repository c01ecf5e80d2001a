/*
 * Turns a DeviceReport and a Context into the focuser's status text, and tells whether that text
 * is a warning. One message wins by rank: a refused step, an alarm, trouble found in the report,
 * then the plain state. line() and alarming() test the same conditions, so a warning added outside
 * _trouble() must go into both.
 */
#include "app/focuserstatustext.h"

#include <cmath>

QString FocuserStatusText::line(const DeviceReport &report, const Context &context)
{
    if (context.device.isEmpty())
        return tr("Fókuszáló: nincs megadva (az oldalsó gombok nem csinálnak semmit)");
    // Holds for an alarm without a refusal; the branches below replace it in the other cases.
    QString text = tr("Fókuszáló: %1").arg(context.alarm);
    // Steady while the button stays held: the refusal itself is shown only for a while.
    if (context.refused != 0)
        text = _refused(context.refused);
    else if (context.alarm.isEmpty()) {
        const QString trouble = _trouble(report, context.device);
        text = trouble.isEmpty() ? _state(report, context) : trouble;
    }
    // Added to whichever message won, so a focuser that is moving normally can still carry this
    // second line.
    if (context.side_buttons == false)
        text += QLatin1Char('\n') + tr("Ennek az egérnek nincs oldalsó gombja!");
    return text;
}

bool FocuserStatusText::alarming(const DeviceReport &report, const Context &context)
{
    if (context.device.isEmpty())
        return false;
    return !context.alarm.isEmpty() || context.refused != 0 ||
           !_trouble(report, context.device).isEmpty() || context.side_buttons == false;
}

QString FocuserStatusText::_refused(int direction)
{
    return direction < 0
               ? tr("Fókuszáló: BEFELÉ nem lép tovább, a lépést visszautasította (végállás?)")
               : tr("Fókuszáló: KIFELÉ nem lép tovább, a lépést visszautasította (végállás?)");
}

// Empty while the focuser can be stepped, or while that is not known yet.
QString FocuserStatusText::_trouble(const DeviceReport &report, const QString &device)
{
    // Both values go in through one arg() call, so a "%1" inside the error text is not taken for a
    // placeholder.
    if (report.link == DeviceReport::Link::Lost)
        return report.link_error.isEmpty()
                   ? tr("Fókuszáló: nincs kapcsolat a szerverrel, újra %1 mp múlva")
                         .arg(report.retry_seconds)
                   : tr("Fókuszáló: nincs kapcsolat (%2), újra %1 mp múlva")
                         .arg(QString::number(report.retry_seconds), report.link_error);
    // Until the report has settled, a missing device or driver may just not have been heard of
    // yet.
    if (report.link != DeviceReport::Link::Connected || !report.settled)
        return {};
    if (!report.device_known)
        return report.server_heard ? tr("Fókuszáló: a(z) '%1' eszköz nincs a szerveren").arg(device)
                                   : tr("Fókuszáló: a szerver nem válaszol");
    // Anything but a definite true counts as not connected.
    if (report.driver_connected != true)
        return tr("Fókuszáló: a(z) '%1' meghajtója nincs csatlakoztatva!").arg(device);
    if (!report.focuser.steppable())
        return tr("Fókuszáló: a(z) '%1' nem léptethető fókuszáló").arg(device);
    return {};
}

QString FocuserStatusText::_state(const DeviceReport &report, const Context &context)
{
    // Reached without trouble while the link is still being made or the report has not settled,
    // hence a waiting text and no warning.
    if (report.link != DeviceReport::Link::Connected || !report.focuser.steppable())
        return tr("Fókuszáló: csatlakozás…");
    const FocuserReport &focuser = report.focuser;
    QString text = tr("Fókuszáló: %1").arg(focuser.busy() ? tr("MOZOG") : tr("ÁLL"));
    // Shown only when a position is present, rounded to a whole number: 1234.6 appears as 1235.
    if (focuser.position)
        text += tr("  Pozíció: %1").arg(std::llround(*focuser.position));
    text += context.by_time ? tr("  Lépés: %1 ms").arg(context.step_size)
                            : tr("  Lépés: %1").arg(context.step_size);
    return text;
}
