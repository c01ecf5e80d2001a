#pragma once

#include <QProxyStyle>

// The application's style once the night look has been used: at night the standard icons (of a
// message box, of its buttons) and every picture a label draws come in reds, the text cursor
// has no width of its own (NightCaret draws it), and a check box shows its frame, unticked too
// (the base style draws it from the window's black); by day everything is the base style's own.
class NightIconStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    // Takes ownership of base.
    explicit NightIconStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawItemPixmap(QPainter *painter, const QRect &rect, int alignment,
                        const QPixmap &pixmap) const override;
};
