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

// Second-byte limits exclude overlong forms, surrogates and code points past U+10FFFF. Checks
// the bytes there are of a sequence length long.
bool valid_sequence(const uchar *p, int length, int available)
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
    if (length > 1 && available > 1 && (p[1] < low || p[1] > high))
        return false;
    for (int i = 2; i < qMin(length, available); ++i)
        if ((p[i] & 0xC0) != 0x80)
            return false;
    return true;
}

} // namespace

QByteArray valid_utf8(const QByteArray &bytes, QByteArray &carry)
{
    const QByteArray all = carry + bytes;
    carry.clear();
    QByteArray clean;
    clean.reserve(all.size());
    const auto *data = reinterpret_cast<const uchar *>(all.constData());
    const int size = all.size();
    for (int i = 0; i < size;) {
        const int length = sequence_length(data[i]);
        if (length > 0 && i + length > size && valid_sequence(data + i, length, size - i)) {
            carry = all.mid(i);
            break;
        }
        if (length > 0 && i + length <= size && valid_sequence(data + i, length, length)) {
            clean.append(all.constData() + i, length);
            i += length;
        } else {
            ++i;
        }
    }
    return clean;
}

QString decode_answer_text(const QByteArray &bytes)
{
    // A sequence cut off at the end is dropped.
    QByteArray carry;
    return QString::fromUtf8(valid_utf8(bytes, carry));
}
