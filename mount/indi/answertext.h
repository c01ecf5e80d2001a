#pragma once

#include <QByteArray>
#include <QString>

// A server's answer as text: UTF-8 with every byte that is not part of a valid sequence dropped,
// NUL bytes too (never valid in XML, and Qt would end the text at the first one).
QString decode_answer_text(const QByteArray &bytes);

// The same for a stream that arrives in pieces: bytes appended to carry before, with every byte
// dropped that decode_answer_text drops. A sequence cut off at the end, valid so far, is kept in
// carry for the next piece; what a piece gives never changes once the next arrives.
QByteArray valid_utf8(const QByteArray &bytes, QByteArray &carry);
