#pragma once

#include <QString>

// Prints one line on standard output and flushes it at once, so the lines
// show up in order even when the output is a pipe.
void print_console_line(const QString &line);
