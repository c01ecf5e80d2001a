#pragma once

#include <QStringList>

// Appends the input event device nodes (/dev/input/eventN) in number order, event2 before
// event10. 0, or -errno when the folder cannot be read; a machine without /dev/input simply
// has none.
int list_event_nodes(QStringList &paths);
