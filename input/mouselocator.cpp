/*
 * Opens a node, checks what is behind it and hands it out only if it is the chosen mouse. open()
 * tries the saved path first and, when an identity is known, goes on to all present nodes;
 * open_among() searches only the nodes it is given. Both use _open_among() for the search, and
 * both reset the refusal and the denied mark first, so these describe the latest call.
 */
#include "input/mouselocator.h"

#include "input/evdevdevice.h"
#include "input/listeventnodes.h"
#include "input/mousetest.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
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

// The context must equal the one in the QT_TRANSLATE_NOOP marks above, or no translation is found
// and the source text is shown.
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
    m_denied = false;
    const char *why = NOT_FOUND_MESSAGE;
    // Stays 0 when the path is missing, so that case ends as REFUSED and not as an error number.
    int failure = 0;
    if (!path_missing(m_saved_path)) {
        failure = device.open(m_saved_path);
        m_denied = EvdevDevice::is_permission_error(failure);
        if (failure == 0) {
            const bool mouse = is_mouse(device);
            // Without a saved identity, any mouse on the saved node is accepted.
            if (mouse && (!m_identity || device.identity() == *m_identity))
                return 0;
            why = mouse ? OTHER_MOUSE_MESSAGE : NOT_A_MOUSE_MESSAGE;
            // The wrong device must not stay open, as the caller gets nothing open with REFUSED.
            device.close();
        }
    }
    // A node this process may not open may well hold something else now: the mouse is looked
    // for elsewhere all the same, and only when it is nowhere does the refusal count.
    if (m_identity) {
        // If the folder cannot be read the list stays empty and the search finds nothing.
        QStringList nodes;
        list_event_nodes(nodes);
        if (_open_among(device, nodes))
            return 0;
    }
    // An open error on the saved node, such as -EACCES, goes before the refusal text; refusal() is
    // then empty.
    return failure < 0 ? failure : _refuse(translated(why));
}

int MouseLocator::open_among(EvdevDevice &device, const QStringList &nodes)
{
    m_refusal.clear();
    m_denied = false;
    if (m_identity && _open_among(device, nodes))
        return 0;
    return _refuse(translated(NOT_FOUND_MESSAGE));
}

bool MouseLocator::_open_among(EvdevDevice &device, const QStringList &nodes)
{
    device.close();
    // The first of each kind is kept open: handed out, it cannot have changed hands meanwhile.
    EvdevDevice same_port;
    EvdevDevice same_model;
    int port_count = 0;
    int model_count = 0;
    for (const QString &node : nodes) {
        EvdevDevice probe;
        const int rc = probe.open(node);
        // Once set it stays set for the whole search, even if later nodes open.
        m_denied = m_denied || EvdevDevice::is_permission_error(rc);
        if (rc < 0 || !is_mouse(probe))
            continue;
        const DeviceIdentity identity = probe.identity();
        if (!identity.same_model(*m_identity))
            continue;
        const bool on_port = identity == *m_identity;
        int &count = on_port ? port_count : model_count;
        // The first match moves into its keeper; later ones are only counted, to show that the
        // choice is not clear.
        if (count++ == 0)
            probe.swap(on_port ? same_port : same_model);
    }
    // One mouse on the old port wins, however many of its model are elsewhere. With none there,
    // two of the same model give model_count 2 and nothing is opened, since either could be the
    // chosen one.
    if (port_count == 1)
        device.swap(same_port);
    else if (port_count == 0 && model_count == 1)
        device.swap(same_model);
    // The device was closed at the start, so an open descriptor here means that a swap took place.
    return device.fd() >= 0;
}

int MouseLocator::_refuse(const QString &message)
{
    m_refusal = message;
    return REFUSED;
}

bool MouseLocator::is_mouse(const EvdevDevice &device)
{
    return MouseTest::is_mouse(
        [&](unsigned int type, unsigned int code) { return device.reports(type, code); });
}

std::optional<DeviceIdentity> MouseLocator::identify(const QString &path)
{
    EvdevDevice device;
    if (device.open(path) < 0)
        return std::nullopt;
    return device.identity();
}
