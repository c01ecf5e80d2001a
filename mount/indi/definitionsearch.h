#pragma once

#include <QString>

// Finds the first definition of a switch property in an answer, as the pattern
// <defSwitchVector[^>]*name="PROPERTY".*?</defSwitchVector> (dot matching line
// breaks) would, but in one pass: a backtracking search takes quadratic time on
// many openings without the name or without a closing tag. Empty when absent.
// With a device, only a start tag whose device attribute is that device counts: a server may
// send other devices' definitions too.
QString find_definition(const QString &text, const QString &property,
                        const QString &device = QString());
