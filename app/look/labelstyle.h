#pragma once

#include <QString>
#include <functional>
#include <vector>

// The style sheets of the window's labels. Each colour is named here once, for what it means.
// By day the tones have colours; at night (NightLook) all are red, and what a line means is told
// by its brightness, its weight and the bar at its left: none for on or working, a double line
// for worth a look, a solid bar for off or failed.
class LabelStyle final
{
public:
    enum class Tone {
        Good,   // working, on, chosen
        Alarm,  // off, failed, may be moving
        Notice, // worth a look
        Info,   // what the mount reports
        Quiet,  // nothing known yet
    };

    // The direction line; red while the mount may move on its own or the mouse is gone.
    static QString direction(bool warning);
    // The tracking line: green when on, red when off or missing.
    static QString tracking(bool on);
    // A small status line (the mouse, the link, the mount).
    static QString status(Tone tone);
    // The mount's line while it shows an alarm.
    static QString status_alarm();
    static QString hint();
    static QString slew_rate();
    // The tracking or rate line while the mount's word is not known: grey, never a state's colour.
    static QString unknown();
    // A field whose text cannot be used: a frame in the colour of a failure.
    static QString field_problem();
    static QString title();

    // A sheet that one of the above gave, in the look now in use (day or night); any other sheet
    // as it is. What switches the look restyles the labels with it.
    static QString in_current_look(const QString &sheet);

private:
    using Sheet = std::function<QString(bool night)>;

    static QString _direction(bool warning, bool night);
    static QString _tracking(bool on, bool night);
    static QString _status(Tone tone, bool night);
    static QString _status_alarm(bool night);
    static QString _hint(bool night);
    static QString _slew_rate(bool night);
    static QString _unknown(bool night);
    static QString _field_problem(bool night);
    static QString _title(bool night);
    // Every sheet of this class, each as a function of the look.
    static const std::vector<Sheet> &_sheets();
    static QString _colour(Tone tone);
};
