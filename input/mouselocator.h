#pragma once

#include "input/deviceidentity.h"

#include <QString>
#include <QStringList>
#include <optional>

class EvdevDevice;

// Finds the node of the chosen mouse for the capture: the saved node while it still holds that
// mouse, else the node where the same mouse turned up after its number changed. Nothing that is
// not a mouse is ever handed out, so a keyboard that took the mouse's number is left alone.
class MouseLocator final
{
public:
    // open() found no node it may hand out; refusal() says why.
    static constexpr int REFUSED = 1;

    // Without an identity (settings from before it was kept) only the saved node counts.
    MouseLocator(QString saved_path, std::optional<DeviceIdentity> identity);

    // 0 with device open on the chosen mouse (device.path() tells which node), -errno when the
    // saved node exists but could not be opened and the mouse is nowhere else, or REFUSED with
    // nothing open.
    int open(EvdevDevice &device);
    // After the mouse was unplugged: opens the one node among these (those that appeared since)
    // that holds it, on its own port first, else the only one of its model. 0, or REFUSED with
    // nothing open. Needs the identity.
    int open_among(EvdevDevice &device, const QStringList &nodes);
    const QString &refusal() const { return m_refusal; }
    // The last open() or open_among() met a node this process may not open (yet: udev grants
    // access to a new node a moment after it appears).
    bool met_denied_node() const { return m_denied; }

    // MouseTest over what libevdev says the opened device reports.
    static bool is_mouse(const EvdevDevice &device);
    // The identity of the device at path; nothing when it cannot be opened.
    static std::optional<DeviceIdentity> identify(const QString &path);

private:
    // Opens the one node of these holding the chosen mouse: on its old port if there, else the
    // only one of its model. False, nothing open, when there is none, or more than one and no
    // way to tell them apart.
    bool _open_among(EvdevDevice &device, const QStringList &nodes);
    int _refuse(const QString &message);

    const QString m_saved_path;
    const std::optional<DeviceIdentity> m_identity;
    QString m_refusal;
    bool m_denied = false;
};
