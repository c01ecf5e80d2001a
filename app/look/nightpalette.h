#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QString>

// The reds of the night look. Every colour is pure red on black (no green, no blue), so that no
// pixel, anti-aliased or blended, carries light the dark-adapted eye would pay for; the
// brightest is CEILING, well below full.
class NightPalette final
{
public:
    // Red levels (of 255), dimmest first.
    static constexpr int FIELD = 12;        // inside a text field
    static constexpr int TAB = 26;          // a tab not shown
    static constexpr int BUTTON = 40;       // a button's face
    static constexpr int BUTTON_HOVER = 52; // under the pointer
    static constexpr int BUTTON_DOWN = 66;  // pressed, or switched on
    static constexpr int SELECTION = 70;    // selected text, a chosen item
    static constexpr int LINE = 76;         // frames and borders
    static constexpr int DIM = 96;          // hints, what is not known yet, disabled texts
    static constexpr int BOX = 110;         // the frame of a check box, ticked or not
    static constexpr int TAB_TEXT = 110;    // the name of a tab not shown
    static constexpr int OK = 120;          // on, working
    static constexpr int INFO = 132;        // what the mount reports
    static constexpr int TEXT = 150;        // ordinary text
    static constexpr int WARNING = 150;     // worth a look
    static constexpr int BRIGHT = 180;      // off, failed: the brightest there is
    static constexpr int CEILING = BRIGHT;

    static QColor red(int level);
    // As a style sheet names it, "#rr0000".
    static QString css(int level);
    // Every role of every colour group, for what no style sheet reaches.
    static QPalette palette();
    // Whether every pixel is already one of these reds.
    static bool is_night(const QImage &image);
    // An image in reds: its brightness becomes red up to CEILING, its transparency is kept. One
    // already in reds stays as it is, so tinting twice is tinting once.
    static QImage tinted(const QImage &image);
    static QPixmap tinted(const QPixmap &pixmap);
};
