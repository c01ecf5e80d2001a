#include "app/look/nighticonstyle.h"

#include "app/look/nightlook.h"
#include "app/look/nightpalette.h"

#include <QIcon>

NightIconStyle::NightIconStyle(QStyle *base) : QProxyStyle(base) {}

QIcon NightIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                                   const QWidget *widget) const
{
    const QIcon day = QProxyStyle::standardIcon(icon, option, widget);
    if (!NightLook::active() || day.isNull())
        return day;
    QList<QSize> sizes = day.availableSizes();
    if (sizes.isEmpty())
        sizes = {QSize(16, 16), QSize(32, 32), QSize(64, 64)};
    QIcon night;
    for (const QSize &size : sizes) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
            night.addPixmap(NightPalette::tinted(day.pixmap(size, mode)), mode);
    }
    return night;
}

int NightIconStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                const QWidget *widget) const
{
    if (metric == PM_TextCursorWidth && NightLook::active())
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void NightIconStyle::drawItemPixmap(QPainter *painter, const QRect &rect, int alignment,
                                    const QPixmap &pixmap) const
{
    if (!NightLook::active())
        return QProxyStyle::drawItemPixmap(painter, rect, alignment, pixmap);
    QProxyStyle::drawItemPixmap(painter, rect, alignment, NightPalette::tinted(pixmap));
}
