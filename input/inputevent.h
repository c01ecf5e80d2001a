#pragma once

#include <QtGlobal>

// One record of the Linux input interface, without the kernel's time stamp.
struct InputEvent
{
    quint16 type;
    quint16 code;
    qint32 value;
};
