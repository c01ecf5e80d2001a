/*
 * Checks each pixel of an image against the night rule and describes the breaches in one line.
 */
#include "nightrule.h"

namespace {

// The brightest red allowed anywhere at night (of 255).
constexpr int CEILING = 180;

} // namespace

QString night_rule_broken(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int broken = 0;
    QString first;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            // Integer division: red 103 allows green and blue up to 25 + 10 = 35, and black passes
            // too.
            if (g <= r / 4 + 10 && b <= r / 4 + 10 && r <= CEILING)
                continue;
            // Only the first breach is kept in words; the rest are counted.
            if (broken++ == 0)
                first =
                    QStringLiteral("(%1,%2) is rgb(%3,%4,%5)").arg(x).arg(y).arg(r).arg(g).arg(b);
        }
    }
    if (broken == 0)
        return {};
    return QStringLiteral("%1 of %2 pixels, first %3")
        .arg(broken)
        .arg(rgb.width() * rgb.height())
        .arg(first);
}
