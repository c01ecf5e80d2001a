#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The exact messages an INDI server receives for each mount command, one entry per connection,
// written out independently of the code under test, for the device "Skywatcher Alt-Az".
namespace expected {

using Messages = QList<QByteArray>;

Messages west();
Messages east();
Messages north();
Messages south();
// Two messages: north-south first, then west-east.
Messages stop();
Messages tracking(bool on);
// The rate list of the telescope simulator: names 1x..4x, labels Guide..Max.
extern const QStringList RATE_NAMES;
extern const QStringList RATE_LABELS;
Messages rate(int on_index);
// Sent by a test after a sequence, so that everything before it is known to have arrived.
Messages marker();
// What the mount's properties went through: each message that repeats the last one of its
// property is left out. A stop goes out in two copies, and a command that may have overtaken an
// earlier one of its property goes again; neither changes what the mount is told.
Messages changes(const Messages &messages);

} // namespace expected
