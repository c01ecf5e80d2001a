#pragma once

#include <QString>

// The dark theme of the main window. Set on the window itself so that it also reaches the
// message boxes parented to it.
QString window_style_sheet();
