#pragma once

#include <QList>

// Waits until at least one of the open devices fds can be read, or timeout seconds pass.
// Returns the readable ones in the given order; empty on timeout. A device that has gone away
// (hang-up or error) counts as readable, so that the read reports what happened.
QList<int> select_devices(const QList<int> &fds, double timeout = 0.1);
