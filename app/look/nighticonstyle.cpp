/*
 * Stands in front of the base style and turns what it draws red while the night look is on. Each
 * override asks NightLook::active() when it is called and otherwise passes the call on, so one
 * style object serves both looks and stays installed across switches. Icons and pictures are
 * recoloured by NightPalette::tinted(), while the check box is drawn here from scratch.
 */
#include "app/look/nighticonstyle.h"

#include "app/look/nightlook.h"
#include "app/look/nightpalette.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace {

// A check box in reds: a frame that shows on black, lit brighter with the keyboard on it, and
// the tick (or the bar of a partial one) in the text's red.
void draw_night_check_box(const QStyleOption *option, QPainter *painter)
{
    const QStyle::State state = option->state;
    const bool enabled = state & QStyle::State_Enabled;
    // Focus gained by a mouse click does not light the frame; it has to have come from the
    // keyboard.
    const bool focused =
        (state & QStyle::State_HasFocus) && (state & QStyle::State_KeyboardFocusChange);
    const int frame = !enabled  ? NightPalette::DIM
                      : focused ? NightPalette::TEXT
                                : NightPalette::BOX;
    // A one-pixel outline covers one pixel more than its rectangle each way, so a 16 pixel box
    // needs a rectangle of 15 to stay inside.
    const QRect box = option->rect.adjusted(0, 0, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(NightPalette::red(frame));
    painter->setBrush(NightPalette::red((state & QStyle::State_Sunken) ? NightPalette::BUTTON_DOWN
                                                                       : NightPalette::FIELD));
    painter->drawRect(box);
    const QColor mark = NightPalette::red(enabled ? NightPalette::TEXT : NightPalette::DIM);
    // For a 16 pixel box this runs from 3 to 13 both ways. The tick then goes from (3, 8.5) down
    // to (7, 13) and up to (13, 3), with a pen 15 * 0.15 = 2.25 wide; small boxes keep at least
    // 1.5.
    const QRectF inside = QRectF(box).adjusted(3, 3, -2, -2);
    if (state & QStyle::State_NoChange) {
        painter->fillRect(QRectF(inside.left(), inside.center().y() - 1, inside.width(), 2), mark);
    } else if (state & QStyle::State_On) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(
            QPen(mark, qMax(1.5, box.height() * 0.15), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(inside.left(), inside.top() + inside.height() * 0.55);
        tick.lineTo(inside.left() + inside.width() * 0.4, inside.bottom());
        tick.lineTo(inside.right(), inside.top());
        painter->drawPath(tick);
    }
    // The painter is the caller's, so its pen, brush and hints go back as they were.
    painter->restore();
}

} // namespace

NightIconStyle::NightIconStyle(QStyle *base) : QProxyStyle(base) {}

QIcon NightIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                                   const QWidget *widget) const
{
    const QIcon day = QProxyStyle::standardIcon(icon, option, widget);
    if (!NightLook::active() || day.isNull())
        return day;
    QList<QSize> sizes = day.availableSizes();
    // An icon may name no sizes of its own; without these three the loop would add nothing and the
    // night icon would be empty.
    if (sizes.isEmpty())
        sizes = {QSize(16, 16), QSize(32, 32), QSize(64, 64)};
    QIcon night;
    for (const QSize &size : sizes) {
        // Each mode is tinted from its own picture, so a disabled icon keeps its disabled look in
        // red.
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
            night.addPixmap(NightPalette::tinted(day.pixmap(size, mode)), mode);
    }
    return night;
}

// NightLook installs this style and the NightCaret filter together; with the width at 0 and no
// filter, a focused field would show no cursor at night.
int NightIconStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                const QWidget *widget) const
{
    if (metric == PM_TextCursorWidth && NightLook::active())
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void NightIconStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                   QPainter *painter, const QWidget *widget) const
{
    if (element == PE_IndicatorCheckBox && NightLook::active())
        return draw_night_check_box(option, painter);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// A picture that is already red, such as one from standardIcon(), passes tinted() unchanged and is
// not darkened a second time.
void NightIconStyle::drawItemPixmap(QPainter *painter, const QRect &rect, int alignment,
                                    const QPixmap &pixmap) const
{
    if (!NightLook::active())
        return QProxyStyle::drawItemPixmap(painter, rect, alignment, pixmap);
    QProxyStyle::drawItemPixmap(painter, rect, alignment, NightPalette::tinted(pixmap));
}
