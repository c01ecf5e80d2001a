#pragma once

#include "input/inputnodewatch.h"

#include <QStringList>
#include <sys/types.h>

class EvdevDevice;

// Follows /dev/input while a mouse is held, so that once its node goes, the nodes that appeared
// after it are known: only one of those can be that mouse back. A device that was there when it
// went belongs to someone else (the desktop's own mouse, say), even one of the same model on the
// same port. The kernel's notices come in the order things happened, so a mouse plugged back in
// before the worker noticed it was gone still counts as come back.
class NodeArrivals final
{
public:
    // 0, or -errno when /dev/input cannot be watched.
    int error() const { return m_watch.error(); }
    // Readable when something happened below /dev/input.
    int fd() const { return m_watch.fd(); }

    // Follows the node that device has just opened; whatever came before it is forgotten.
    void hold(const EvdevDevice &device);
    // Reads what happened; true when a node appeared, or one that appeared changed its owner or
    // permissions, after the held node went.
    bool take_changes();
    // The nodes that appeared after the held node went, oldest first.
    const QStringList &nodes() const { return m_nodes; }

private:
    bool _apply(const InputNodeWatch::NodeChange &change);
    // The held node is no longer at its path (or another node is).
    bool _held_node_gone() const;

    InputNodeWatch m_watch;
    QString m_held_path; // as the watch names it: /dev/input/eventN
    ino_t m_held_inode = 0;
    bool m_gone = false;
    QStringList m_nodes;
};
