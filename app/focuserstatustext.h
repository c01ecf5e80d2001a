#pragma once

#include "watch/devicereport.h"

#include <QCoreApplication>
#include <QString>
#include <optional>

// The window's line about the focuser on the side buttons: whether there is one to step, how
// the watch reaches it, and what it reports (moving or not, where it stands, the step).
class FocuserStatusText final
{
    Q_DECLARE_TR_FUNCTIONS(FocuserStatusText)

public:
    // What the window knows beside the report.
    struct Context
    {
        QString device;    // empty: no focuser chosen
        QString alarm;     // a refusal of our command, shown for a while
        int step_size = 0; // steps, or ms when by_time
        bool by_time = false;
        std::optional<bool> side_buttons; // the grabbed mouse has them; unknown before a grab
        int refused = 0; // the held direction whose step the focuser refused; 0: none
    };

    static QString line(const DeviceReport &report, const Context &context);
    // Shown red: a refusal, a refused direction held, a focuser that cannot be reached or stepped,
    // a mouse without side buttons while a focuser is chosen.
    static bool alarming(const DeviceReport &report, const Context &context);

private:
    static QString _refused(int direction);
    static QString _trouble(const DeviceReport &report, const QString &device);
    static QString _state(const DeviceReport &report, const Context &context);
};
