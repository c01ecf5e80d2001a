/*
 * Builds the labels' style sheets as strings with the pixel sizes written into them. A method's
 * own choice is just a tone; _colour turns it into the hex code, so a shade changes in one place
 * for the labels that share it.
 */
#include "app/labelstyle.h"

// Quiet leaves the switch and gets the grey at the end, which also answers for a value outside the
// enum.
QString LabelStyle::_colour(Tone tone)
{
    switch (tone) {
    case Tone::Good:
        return QStringLiteral("#a6e3a1");
    case Tone::Alarm:
        return QStringLiteral("#f38ba8");
    case Tone::Notice:
        return QStringLiteral("#f9e2af");
    case Tone::Info:
        return QStringLiteral("#89b4fa");
    case Tone::Quiet:
        break;
    }
    return QStringLiteral("#a6adc8");
}

QString LabelStyle::direction(bool warning)
{
    return QStringLiteral("font-size: 16px; font-weight: bold; color: %1;")
        .arg(_colour(warning ? Tone::Alarm : Tone::Notice));
}

QString LabelStyle::tracking(bool on)
{
    return QStringLiteral("font-size: 13px; font-weight: bold; color: %1;")
        .arg(_colour(on ? Tone::Good : Tone::Alarm));
}

QString LabelStyle::status(Tone tone)
{
    return QStringLiteral("color: %1; font-size: 11px;").arg(_colour(tone));
}

// Differs from status(Tone::Alarm) by its bold weight alone.
QString LabelStyle::status_alarm()
{
    return QStringLiteral("color: %1; font-size: 11px; font-weight: bold;")
        .arg(_colour(Tone::Alarm));
}

QString LabelStyle::hint()
{
    return QStringLiteral("color: %1; font-size: 10px;").arg(_colour(Tone::Quiet));
}

QString LabelStyle::slew_rate()
{
    return QStringLiteral("font-weight: bold; color: %1;").arg(_colour(Tone::Info));
}

QString LabelStyle::title()
{
    return QStringLiteral("font-size: 22px; font-weight: bold; color: %1;")
        .arg(_colour(Tone::Info));
}
