#pragma once

#include <QList>
#include <QPair>
#include <QString>

// One switch message's content: (element name, on) pairs in wire order.
using SwitchStates = QList<QPair<QString, bool>>;
