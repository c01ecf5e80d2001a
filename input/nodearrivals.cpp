#include "input/nodearrivals.h"

#include "input/evdevdevice.h"

#include <QFileInfo>
#include <sys/stat.h>

void NodeArrivals::hold(const EvdevDevice &device)
{
    // What is still queued happened before this grab: read under the old node, the removal of
    // a node that had this number before is not taken for this one's.
    take_changes();
    struct stat st;
    m_held_inode = ::fstat(device.fd(), &st) == 0 ? st.st_ino : 0;
    // A link (say under /dev/input/by-id) is named by the notices as the node it points to.
    m_held_path = QFileInfo(device.path()).canonicalFilePath();
    m_nodes.clear();
    // It may be gone already, its notice read above.
    m_gone = _held_node_gone();
}

bool NodeArrivals::take_changes()
{
    bool worth_a_look = false;
    for (const InputNodeWatch::NodeChange &change : m_watch.take_changes())
        worth_a_look = _apply(change) || worth_a_look;
    // Without a notice naming it (notices dropped, or a node outside /dev/input), the node is
    // known gone only now: what appeared meanwhile is not told apart from what was there.
    if (!m_gone)
        m_gone = _held_node_gone();
    return worth_a_look;
}

bool NodeArrivals::_apply(const InputNodeWatch::NodeChange &change)
{
    using Change = InputNodeWatch::NodeChange;
    if (!m_gone) {
        m_gone = change.kind == Change::REMOVED && change.path == m_held_path;
        return false;
    }
    switch (change.kind) {
    case Change::APPEARED:
        m_nodes.removeAll(change.path);
        m_nodes.append(change.path);
        return true;
    case Change::CHANGED:
        return m_nodes.contains(change.path);
    case Change::REMOVED:
        m_nodes.removeAll(change.path);
        return false;
    case Change::DROPPED:
        return false;
    }
    return false;
}

bool NodeArrivals::_held_node_gone() const
{
    struct stat st;
    return ::stat(m_held_path.toLocal8Bit().constData(), &st) != 0 || st.st_ino != m_held_inode;
}
