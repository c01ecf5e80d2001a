#pragma once

#include <QCoreApplication>
#include <QString>

class QPushButton;
class QWidget;

// The night look of the whole program, red on black for an observer's dark-adapted eyes. It is set
// on the application (palette, style sheet, pictures), so every window, message box, tooltip,
// menu and pop-up list follows, also those shown before the main window. The day look is left
// exactly as it was.
class NightLook final
{
    Q_DECLARE_TR_FUNCTIONS(NightLook)

public:
    static bool active();
    // Switches the look; the labels that LabelStyle styled take the new look's sheets. Needs a
    // QApplication. Switching to the look in use does nothing.
    static void apply(bool night);
    // The sheet a main window carries itself: the day theme by day, none at night (the
    // application's sheet then reaches everything).
    static QString window_sheet();
    // The checkable button "btn_night" that switches it, checked at night.
    static QPushButton *make_switch(QWidget *parent = nullptr);

private:
    static void _to_night();
    static void _to_day();
    static void _restyle_labels();
};
