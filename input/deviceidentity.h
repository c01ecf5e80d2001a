#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Who an input device is, as the kernel describes it: enough to find the chosen mouse again
// after its node number changed (a replug or a reboot hands out numbers anew).
struct DeviceIdentity
{
    QByteArray name; // the kernel's name for it, bytes as given
    quint16 bustype = 0;
    quint16 vendor = 0;
    quint16 product = 0;
    QByteArray phys; // where it is plugged in, e.g. "usb-0000:00:14.0-1/input0"; often empty

    // The same device on the same port.
    bool operator==(const DeviceIdentity &other) const;
    bool operator!=(const DeviceIdentity &other) const { return !(*this == other); }
    // The same model under the same name, on any port.
    bool same_model(const DeviceIdentity &other) const;

    QString display_name() const;

    // One line of printable ASCII without blanks inside its values, e.g.
    // "bus=0003 vendor=046d product=c077 phys=usb-0000:00:14.0-1/input0 name=USB%20Mouse".
    QString to_text() const;
    // Nothing for text that to_text() would not have written; keys it does not know are ignored.
    static std::optional<DeviceIdentity> from_text(const QString &text);
};
