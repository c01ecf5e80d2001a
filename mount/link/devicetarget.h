#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

// One device on one INDI server: where a command goes, or what a watch watches.
struct DeviceTarget
{
    QString host;
    qint64 port = -1;
    QString device;

    // host:port, as the window and the console name the server.
    QString server_text() const { return QStringLiteral("%1:%2").arg(host).arg(port); }
    bool operator==(const DeviceTarget &other) const
    {
        return host == other.host && port == other.port && device == other.device;
    }
    bool operator!=(const DeviceTarget &other) const { return !(*this == other); }
    // A port a server can listen on: a whole number from 1 to 65535, blanks around it allowed.
    static std::optional<quint16> parse_port(const QString &text);
};

Q_DECLARE_METATYPE(DeviceTarget)
