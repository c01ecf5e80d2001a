#pragma once

#include <QString>

// The style sheets give font sizes in pixels, as they look with Qt's default font (9 pt) at
// 96 DPI. A larger system font, or a higher DPI, scales them with it, so that a user who needs
// bigger letters gets them in every line; a smaller one keeps them as they are.
class FontScale final
{
public:
    // How much larger than the default the application's font is; 1 without a GUI application.
    static double factor();
    // A font-size value, e.g. "13px" at the default size.
    static QString px(int pixels);
};
