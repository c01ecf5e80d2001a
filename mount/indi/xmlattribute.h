#pragma once

#include <QString>

// Escapes a text for use as an XML attribute value and wraps it in quotes:
// double quotes unless the text holds one, then single quotes, and when it
// holds both kinds, double quotes with &quot; inside. Characters that XML
// does not allow at all (most control characters, U+FFFE, U+FFFF, a lone
// surrogate) are dropped, so the result is always well-formed.
QString quote_xml_attribute(const QString &value);
