#pragma once

#include <QString>

// The night look of everything the program shows, set on the application so that it reaches every
// window, message box, tooltip, menu and pop-up list, also those that appear before the main
// window. Sizes, paddings and radii are the day theme's, so nothing moves when the look changes.
QString night_style_sheet();
