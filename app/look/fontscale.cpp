#include "app/look/fontscale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

double FontScale::factor()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 1.0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    // Rounded to a quarter: a screen that reports 96.1 or 100 DPI is a 96 DPI screen.
    const double quarters = qRound(screen->logicalDotsPerInchY() / 96.0 * 4);
    return qMax(1.0, quarters / 4);
}

QString FontScale::px(int pixels)
{
    return QStringLiteral("%1px").arg(qRound(pixels * factor()));
}
