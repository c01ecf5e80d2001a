#pragma once

#include <QString>

// Console lines of mirvalo-headless, as they reach standard output: one line each, plain text,
// bounded. Names and texts from a server, a device or a file may hold anything.
class ConsoleText final
{
public:
    static constexpr int MAX_LINE_CHARS = 400;

    // Control characters (escape sequences, line breaks, bidirectional overrides) become
    // blanks, and a line longer than MAX_LINE_CHARS is cut with "…".
    static QString plain(const QString &line);
    // Prints plain(line).
    static void say(const QString &line);
};
