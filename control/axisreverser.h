#pragma once

#include "control/capturestate.h"
#include "control/gesturemap.h"
#include "settings/axisreversal.h"

#include <QCoreApplication>
#include <QString>

// The user's axis reversal, applied where what a gesture asks for becomes the direction told to
// the mount: on a reversed axis the mount is told the opposite way. GestureMap stays the table of
// the gestures themselves.
class AxisReverser final
{
    Q_DECLARE_TR_FUNCTIONS(AxisReverser)

public:
    // The direction to tell the mount; anything but the four moves passes as it is.
    static GestureIntent apply(GestureIntent intent, AxisReversal reversal);
    // Whether the reversal turns this intent around.
    static bool turns(GestureIntent intent, AxisReversal reversal);
    // The direction line for a move that a reversal turned around: the direction told, the
    // side the gesture itself means, and that the axis is reversed. Empty for a state that is
    // no direction.
    static QString turned_text(CaptureState told);
};
