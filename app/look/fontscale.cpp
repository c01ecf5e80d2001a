#include "app/look/fontscale.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace {

// Qt's default font, 9 pt, at 96 DPI.
constexpr double DEFAULT_PIXELS = 12.0;

} // namespace

double FontScale::factor()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 1.0;
    const QFont font = QGuiApplication::font();
    int pixels = font.pixelSize();
    if (pixels <= 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        // Whole pixels, as fonts are drawn: a screen that reports 96.1 DPI is a 96 DPI screen.
        pixels = qRound(font.pointSizeF() * dpi / 72.0);
    }
    return qMax(1.0, pixels / DEFAULT_PIXELS);
}

QString FontScale::px(int pixels)
{
    return QStringLiteral("%1px").arg(qRound(pixels * factor()));
}
