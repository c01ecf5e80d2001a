#pragma once

#include <QByteArray>
#include <QString>

// A server's answer as text: UTF-8 with every byte that is not part of a valid sequence dropped,
// NUL bytes too (never valid in XML, and Qt would end the text at the first one).
QString decode_answer_text(const QByteArray &bytes);
