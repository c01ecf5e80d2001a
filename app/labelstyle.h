#pragma once

#include <QString>

// The style sheets of the window's labels. Each colour is named here once, for what it means.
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
    static QString title();

private:
    static QString _colour(Tone tone);
};
