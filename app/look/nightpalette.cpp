/*
 * Turns brightness levels into the reds of the night look, as colours, style sheet text, a palette
 * and recoloured pictures. red() sets the rule: no green, no blue, and red no higher than CEILING.
 * tinted() writes pixels within the same bounds, and is_night() tests for them, which lets
 * tinted() recognise a picture that needs no more work.
 */
#include "app/look/nightpalette.h"

#include <QtGlobal>

namespace {

// A palette role with its level for enabled widgets and the one for disabled widgets; level 0 is
// black.
struct Role
{
    QPalette::ColorRole role;
    int level;
    int disabled_level;
};

// A role missing here keeps the colour a default-constructed QPalette has for it, which need not
// be a red.
constexpr Role ROLES[] = {
    {QPalette::Window, 0, 0},
    {QPalette::WindowText, NightPalette::TEXT, NightPalette::DIM},
    {QPalette::Base, NightPalette::FIELD, 0},
    {QPalette::AlternateBase, NightPalette::TAB, NightPalette::TAB},
    {QPalette::ToolTipBase, 0, 0},
    {QPalette::ToolTipText, NightPalette::TEXT, NightPalette::DIM},
    {QPalette::PlaceholderText, NightPalette::DIM, NightPalette::DIM},
    {QPalette::Text, NightPalette::TEXT, NightPalette::DIM},
    {QPalette::Button, NightPalette::BUTTON, NightPalette::TAB},
    {QPalette::ButtonText, NightPalette::TEXT, NightPalette::DIM},
    {QPalette::BrightText, NightPalette::BRIGHT, NightPalette::DIM},
    {QPalette::Light, NightPalette::LINE, NightPalette::LINE},
    {QPalette::Midlight, NightPalette::BUTTON_DOWN, NightPalette::BUTTON_DOWN},
    {QPalette::Mid, NightPalette::BUTTON, NightPalette::BUTTON},
    {QPalette::Dark, NightPalette::TAB, NightPalette::TAB},
    {QPalette::Shadow, 0, 0},
    {QPalette::Highlight, NightPalette::SELECTION, NightPalette::TAB},
    {QPalette::HighlightedText, NightPalette::BRIGHT, NightPalette::DIM},
    {QPalette::Link, NightPalette::TEXT, NightPalette::DIM},
    {QPalette::LinkVisited, NightPalette::DIM, NightPalette::DIM},
};

} // namespace

QColor NightPalette::red(int level)
{
    // A level below 0 becomes 0 and one above CEILING becomes CEILING, so no caller can get a
    // brighter red.
    return QColor(qBound(0, level, CEILING), 0, 0);
}

QString NightPalette::css(int level)
{
    return red(level).name();
}

QPalette NightPalette::palette()
{
    QPalette palette;
    for (const Role &role : ROLES) {
        palette.setColor(QPalette::All, role.role, red(role.level));
        // Has to follow the line above: QPalette::All includes the disabled group and would
        // overwrite this colour.
        palette.setColor(QPalette::Disabled, role.role, red(role.disabled_level));
    }
    return palette;
}

// Stops at the first pixel that breaks the rule. Transparent pixels are tested by their colour
// too, and an image without pixels counts as night.
bool NightPalette::is_night(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qGreen(line[x]) != 0 || qBlue(line[x]) != 0 || qRed(line[x]) > CEILING)
                return false;
        }
    }
    return true;
}

QImage NightPalette::tinted(const QImage &image)
{
    QImage red_image = image.convertToFormat(QImage::Format_ARGB32);
    // Tinting twice would darken: qGray() weighs red at 11/32, so a pure red would drop to about a
    // third or less.
    if (is_night(red_image))
        return red_image;
    for (int y = 0; y < red_image.height(); ++y) {
        // The grey value is scaled to the ceiling: white (255) becomes CEILING, black stays 0.
        // Alpha is kept, so soft edges stay soft.
        auto *line = reinterpret_cast<QRgb *>(red_image.scanLine(y));
        for (int x = 0; x < red_image.width(); ++x)
            line[x] = qRgba(qGray(line[x]) * CEILING / 255, 0, 0, qAlpha(line[x]));
    }
    return red_image;
}

QPixmap NightPalette::tinted(const QPixmap &pixmap)
{
    QPixmap red_pixmap = QPixmap::fromImage(tinted(pixmap.toImage()));
    // Keeps the size on screen: 64 pixels at ratio 2 must still fill 32 units.
    red_pixmap.setDevicePixelRatio(pixmap.devicePixelRatio());
    return red_pixmap;
}
