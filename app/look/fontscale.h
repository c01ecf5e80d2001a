#pragma once

#include <QString>

// The style sheets give font sizes in pixels, as they look at 96 DPI. A desktop set to larger
// text (a higher font DPI, which X hands to Qt as Xft.dpi, or QT_FONT_DPI) scales them with it,
// in steps of a quarter as desktops offer text scaling, so that a user who needs bigger letters
// gets them in every line; a lower DPI keeps them as they are.
class FontScale final
{
public:
    // 1, 1.25, 1.5, ...; 1 without a GUI application.
    static double factor();
    // A font-size value, e.g. "13px" at 96 DPI.
    static QString px(int pixels);
};
