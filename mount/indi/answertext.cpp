#include "mount/indi/answertext.h"

namespace {

// A NUL is never valid in XML, and Qt would end the text at the first one.
int sequence_length(uchar lead)
{
    if (lead == 0)
        return 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Second-byte limits exclude overlong forms, surrogates and code points past U+10FFFF.
bool valid_sequence(const uchar *p, int length)
{
    uchar low = 0x80, high = 0xBF;
    if (p[0] == 0xE0)
        low = 0xA0;
    else if (p[0] == 0xED)
        high = 0x9F;
    else if (p[0] == 0xF0)
        low = 0x90;
    else if (p[0] == 0xF4)
        high = 0x8F;
    if (length > 1 && (p[1] < low || p[1] > high))
        return false;
    for (int i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return false;
    return true;
}

} // namespace

QString decode_answer_text(const QByteArray &bytes)
{
    QByteArray clean;
    clean.reserve(bytes.size());
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const int size = bytes.size();
    for (int i = 0; i < size;) {
        const int length = sequence_length(data[i]);
        if (length > 0 && i + length <= size && valid_sequence(data + i, length)) {
            clean.append(bytes.constData() + i, length);
            i += length;
        } else {
            ++i;
        }
    }
    return QString::fromUtf8(clean);
}
