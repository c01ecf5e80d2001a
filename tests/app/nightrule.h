#pragma once

#include <QImage>
#include <QString>

// Where an image breaks the night rule: green or blue above a quarter of red plus 10, or red
// above the ceiling of 180. Empty when every pixel keeps it.
QString night_rule_broken(const QImage &image);
