/*
 * Reads a port number from text in two steps, first its form and then its range.
 */
#include "mount/link/devicetarget.h"

#include <QRegularExpression>

std::optional<quint16> DeviceTarget::parse_port(const QString &text)
{
    // Five digits at most, so toInt() cannot overflow; a sign or an empty text fails here, while
    // 99999 passes and is refused by the range.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    const int port = trimmed.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}
