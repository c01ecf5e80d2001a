#pragma once

#include <QString>

// Texts of the notices shown once at start-up, before the window appears.

// Which package brings libevdev and how to install it.
QString evdev_missing_notice();

// No mouse node opens: why, and the two ways that work, the installed udev rule or sudo.
QString mouse_access_notice(const QString &reason, const QString &command_line);

// The command line that started this process, quoted for a shell. A bare program name that the
// shell found on PATH becomes the executable's full path, since sudo may search another PATH.
QString launch_command_line();
