#include "mouselocator.h"

#include "evdevdevice.h"
#include "listeventnodes.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <linux/input.h>
#include <sys/stat.h>

namespace {

// Translated when refused, once the window has chosen its language.
const char *const NOT_FOUND_MESSAGE = QT_TRANSLATE_NOOP(
    "MouseLocator",
    "A kiválasztott egér nem található (/dev/input/event* hiba).\nEllenőrizd a csatlakozást!");
const char *const NOT_A_MOUSE_MESSAGE = QT_TRANSLATE_NOOP(
    "MouseLocator", "A kiválasztott eszköz nem egér, ezért a program nem foglalja le.\n"
                    "Válaszd ki újra az egeret a 'Külső egér kiválasztása' gombbal!");
const char *const OTHER_MOUSE_MESSAGE = QT_TRANSLATE_NOOP(
    "MouseLocator", "A kiválasztott egér helyén most egy másik egér van, ezért a program nem "
                    "foglalja le.\nCsatlakoztasd a kiválasztott egeret, vagy válaszd ki újra a "
                    "'Külső egér kiválasztása' gombbal!");

QString translated(const char *message)
{
    return QCoreApplication::translate("MouseLocator", message);
}

// Only a path that is surely absent counts as missing; anything else is left to open().
bool path_missing(const QString &path)
{
    struct stat st;
    return ::stat(path.toLocal8Bit().constData(), &st) != 0 &&
           (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

MouseLocator::MouseLocator(QString saved_path, std::optional<DeviceIdentity> identity)
    : m_saved_path(std::move(saved_path)), m_identity(std::move(identity))
{
}

int MouseLocator::open(EvdevDevice &device)
{
    m_refusal.clear();
    const char *why = NOT_FOUND_MESSAGE;
    if (!path_missing(m_saved_path)) {
        const int rc = device.open(m_saved_path);
        if (rc < 0)
            return rc;
        const bool mouse = is_mouse(device);
        if (mouse && (!m_identity || device.identity() == *m_identity))
            return 0;
        why = mouse ? OTHER_MOUSE_MESSAGE : NOT_A_MOUSE_MESSAGE;
        device.close();
    }
    if (!m_identity)
        return _refuse(translated(why));
    const QString found = _find_elsewhere();
    // Checked again: the node may have changed hands since the search looked at it.
    if (!found.isEmpty() && device.open(found) == 0 && is_mouse(device) &&
        device.identity().same_model(*m_identity))
        return 0;
    device.close();
    return _refuse(translated(why));
}

int MouseLocator::_refuse(const QString &message)
{
    m_refusal = message;
    return REFUSED;
}

QString MouseLocator::_find_elsewhere() const
{
    QStringList nodes;
    list_event_nodes(nodes);
    QStringList same_port;
    QStringList same_model;
    for (const QString &node : nodes) {
        EvdevDevice device;
        if (device.open(node) < 0 || !is_mouse(device))
            continue;
        const DeviceIdentity identity = device.identity();
        if (identity == *m_identity)
            same_port.append(node);
        else if (identity.same_model(*m_identity))
            same_model.append(node);
    }
    if (same_port.size() == 1)
        return same_port.first();
    if (same_port.isEmpty() && same_model.size() == 1)
        return same_model.first();
    return QString();
}

bool MouseLocator::is_mouse(const EvdevDevice &device)
{
    return device.reports(EV_KEY, BTN_LEFT) && device.reports(EV_REL, REL_X) &&
           device.reports(EV_REL, REL_Y);
}

std::optional<DeviceIdentity> MouseLocator::identify(const QString &path)
{
    EvdevDevice device;
    if (device.open(path) < 0)
        return std::nullopt;
    return device.identity();
}
