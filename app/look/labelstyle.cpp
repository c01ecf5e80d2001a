/*
 * Builds each label style sheet for day or night. A public method asks NightLook::active() and
 * hands the answer to its private twin, which takes the look as a parameter and so can word the
 * sheet of either look at any time. in_current_look() relies on this: it rebuilds the sheets of
 * the look just left, finds the given text among them and returns the same entry in the new look.
 * The text of a sheet is therefore also its key, and a change of wording or order has to keep the
 * sheets of one look apart.
 */
#include "app/look/labelstyle.h"

#include "app/look/fontscale.h"
#include "app/look/nightlook.h"
#include "app/look/nightpalette.h"

namespace {

// At night, what a status line means.
enum class Meaning { Neutral, Ok, Warning, Failure };

// Ends without a space, so a piece joined after it brings its own leading one.
QString night_colour(int level)
{
    return QStringLiteral("color: %1;").arg(NightPalette::css(level));
}

// Every night status sheet holds the bar, lit or not, so a line keeps its place when its
// meaning changes. Qt draws a side's border only once border-style names its kind.
QString night_bar(Meaning meaning)
{
    // %1 stands twice, so one kind fills both border-style and border-left: a warning gives
    // "border-style: double; border-left: 6px double" and its colour.
    const QString bar =
        QStringLiteral(" border-style: %1; border-left: 6px %1 %2; padding-left: 5px;");
    switch (meaning) {
    case Meaning::Failure:
        return bar.arg(QStringLiteral("solid"), NightPalette::css(NightPalette::BRIGHT));
    case Meaning::Warning:
        return bar.arg(QStringLiteral("double"), NightPalette::css(NightPalette::WARNING));
    case Meaning::Neutral:
    case Meaning::Ok:
        break;
    }
    // The transparent bar still takes its 6 pixels and the 5 of padding, so the text starts 11
    // pixels in, as it does beside a lit bar.
    return bar.arg(QStringLiteral("solid"), QStringLiteral("transparent"));
}

// A failure is the brightest and bold, a warning italic, what works the dimmest of the three;
// neutral_level is the colour of a line that means none of them.
QString night_line(Meaning meaning, int neutral_level = NightPalette::TEXT)
{
    switch (meaning) {
    case Meaning::Failure:
        return night_colour(NightPalette::BRIGHT) + QStringLiteral(" font-weight: bold;") +
               night_bar(meaning);
    case Meaning::Warning:
        return night_colour(NightPalette::WARNING) + QStringLiteral(" font-style: italic;") +
               night_bar(meaning);
    case Meaning::Ok:
        return night_colour(NightPalette::OK) + night_bar(meaning);
    case Meaning::Neutral:
        break;
    }
    // Only this return uses neutral_level; the other meanings ignore it, so a caller may pass one
    // without checking the meaning first.
    return night_colour(neutral_level) + night_bar(meaning);
}

// Folds five tones into four meanings. Info and Quiet both become Neutral, and _status() tells
// them apart again through neutral_level.
Meaning meaning_of(LabelStyle::Tone tone)
{
    switch (tone) {
    case LabelStyle::Tone::Good:
        return Meaning::Ok;
    case LabelStyle::Tone::Alarm:
        return Meaning::Failure;
    case LabelStyle::Tone::Notice:
        return Meaning::Warning;
    case LabelStyle::Tone::Info:
    case LabelStyle::Tone::Quiet:
        break;
    }
    return Meaning::Neutral;
}

} // namespace

// The day colours only; the night branches take theirs from NightPalette.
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
    return _direction(warning, NightLook::active());
}

QString LabelStyle::tracking(bool on)
{
    return _tracking(on, NightLook::active());
}

QString LabelStyle::status(Tone tone)
{
    return _status(tone, NightLook::active());
}

QString LabelStyle::status_alarm()
{
    return _status_alarm(NightLook::active());
}

QString LabelStyle::hint()
{
    return _hint(NightLook::active());
}

QString LabelStyle::slew_rate()
{
    return _slew_rate(NightLook::active());
}

QString LabelStyle::unknown()
{
    return _unknown(NightLook::active());
}

QString LabelStyle::field_problem()
{
    return _field_problem(NightLook::active());
}

QString LabelStyle::title()
{
    return _title(NightLook::active());
}

QString LabelStyle::in_current_look(const QString &sheet)
{
    // NightLook::apply() sets its flag before it restyles the labels, so this is already the look
    // being entered, and !night the one the labels were styled in.
    const bool night = NightLook::active();
    for (const Sheet &made : _sheets()) {
        // The whole text must match, font size included, and the first match wins. Going to night
        // at scale 1, "color: #a6e3a1; font-size: 11px;" equals the day sheet of status(Good), so
        // the label gets that entry's night sheet.
        if (sheet == made(!night))
            return made(night);
    }
    // A sheet made elsewhere, such as the night button's padding, ends here, and NightLook then
    // leaves its widget alone.
    return sheet;
}

// The night sheet is not taken from night_line(), which makes only a failure bold; the calm line
// would lose its weight.
QString LabelStyle::_direction(bool warning, bool night)
{
    // Bold in both looks: the line is the one read most.
    if (night)
        return QStringLiteral("font-size: %1; font-weight: bold; ").arg(FontScale::px(16)) +
               night_colour(warning ? NightPalette::BRIGHT : NightPalette::TEXT) +
               night_bar(warning ? Meaning::Failure : Meaning::Neutral);
    return QStringLiteral("font-size: %1; font-weight: bold; color: %2;")
        .arg(FontScale::px(16), _colour(warning ? Tone::Alarm : Tone::Notice));
}

// By day both states are bold and differ in colour. At night only the off line is bold, with a lit
// bar beside it.
QString LabelStyle::_tracking(bool on, bool night)
{
    if (night)
        return QStringLiteral("font-size: %1; ").arg(FontScale::px(13)) +
               night_line(on ? Meaning::Ok : Meaning::Failure);
    return QStringLiteral("font-size: %1; font-weight: bold; color: %2;")
        .arg(FontScale::px(13), _colour(on ? Tone::Good : Tone::Alarm));
}

// The level handed to night_line() counts for Info and Quiet alone: Quiet comes out in DIM, Info
// in INFO.
QString LabelStyle::_status(Tone tone, bool night)
{
    if (night)
        return QStringLiteral("font-size: %1; ").arg(FontScale::px(11)) +
               night_line(meaning_of(tone),
                          tone == Tone::Quiet ? NightPalette::DIM : NightPalette::INFO);
    return QStringLiteral("color: %1; font-size: %2;").arg(_colour(tone), FontScale::px(11));
}

// At night the look of status(Alarm), worded apart so that each reads back to its own day sheet.
QString LabelStyle::_status_alarm(bool night)
{
    // The weight stands before the colour here and after it in status(Alarm). In the same order
    // the two night texts would be equal, the earlier status(Alarm) entry of _sheets() would match
    // first, and a label going back to day would lose its bold weight.
    if (night)
        return QStringLiteral("font-size: %1; font-weight: bold; ").arg(FontScale::px(11)) +
               night_colour(NightPalette::BRIGHT) + night_bar(Meaning::Failure);
    return QStringLiteral("color: %1; font-size: %2; font-weight: bold;")
        .arg(_colour(Tone::Alarm), FontScale::px(11));
}

// One template serves both looks; the night hint has no bar, so only its colour changes.
QString LabelStyle::_hint(bool night)
{
    return QStringLiteral("color: %1; font-size: %2;")
        .arg(night ? NightPalette::css(NightPalette::DIM) : _colour(Tone::Quiet),
             FontScale::px(10));
}

QString LabelStyle::_slew_rate(bool night)
{
    return QStringLiteral("font-weight: bold; color: %1;")
        .arg(night ? NightPalette::css(NightPalette::TEXT) : _colour(Tone::Info));
}

QString LabelStyle::_unknown(bool night)
{
    if (night)
        return QStringLiteral("font-size: %1; font-style: italic; ").arg(FontScale::px(13)) +
               night_colour(NightPalette::DIM);
    return QStringLiteral("font-size: %1; font-style: italic; color: %2;")
        .arg(FontScale::px(13), _colour(Tone::Quiet));
}

// The frame is 2 pixels wide in both looks, so a switch changes its colour and not its width.
QString LabelStyle::_field_problem(bool night)
{
    return QStringLiteral("border: 2px solid %1;")
        .arg(night ? NightPalette::css(NightPalette::BRIGHT) : _colour(Tone::Alarm));
}

QString LabelStyle::_title(bool night)
{
    return QStringLiteral("font-size: %1; font-weight: bold; color: %2;")
        .arg(FontScale::px(22),
             night ? NightPalette::css(NightPalette::TEXT) : _colour(Tone::Info));
}

// Holds an entry for each argument a sheet can be asked with: two directions, two tracking states,
// five tones and six sheets without a choice, 15 in all. A new sheet or a new Tone needs its entry
// too, or in_current_look() will not know the text and the label keeps the old look's sheet after
// a switch.
const std::vector<LabelStyle::Sheet> &LabelStyle::_sheets()
{
    // The list is made once, but it holds functions and not texts, so each lookup words the sheets
    // anew with the font scale of that moment.
    static const std::vector<Sheet> sheets = {
        [](bool night) { return _direction(false, night); },
        [](bool night) { return _direction(true, night); },
        [](bool night) { return _tracking(true, night); },
        [](bool night) { return _tracking(false, night); },
        [](bool night) { return _status(Tone::Good, night); },
        [](bool night) { return _status(Tone::Alarm, night); },
        [](bool night) { return _status(Tone::Notice, night); },
        [](bool night) { return _status(Tone::Info, night); },
        [](bool night) { return _status(Tone::Quiet, night); },
        [](bool night) { return _status_alarm(night); },
        [](bool night) { return _hint(night); },
        [](bool night) { return _slew_rate(night); },
        [](bool night) { return _unknown(night); },
        [](bool night) { return _field_problem(night); },
        [](bool night) { return _title(night); },
    };
    return sheets;
}
