/*
 * Swaps a move for its opposite when its axis is reversed, and words the direction line for such a
 * move. turns() alone ties a move to its axis; apply() asks it first and swaps only on a yes. No
 * state is kept between calls.
 */
#include "control/axisreverser.h"

GestureIntent AxisReverser::apply(GestureIntent intent, AxisReversal reversal)
{
    // With only north_south set, MoveNorth goes on to become MoveSouth, while MoveEast returns
    // here unchanged.
    if (!turns(intent, reversal))
        return intent;
    switch (intent) {
    case GestureIntent::MoveNorth:
        return GestureIntent::MoveSouth;
    case GestureIntent::MoveSouth:
        return GestureIntent::MoveNorth;
    case GestureIntent::MoveEast:
        return GestureIntent::MoveWest;
    case GestureIntent::MoveWest:
        return GestureIntent::MoveEast;
    default:
        return intent;
    }
}

bool AxisReverser::turns(GestureIntent intent, AxisReversal reversal)
{
    switch (intent) {
    case GestureIntent::MoveNorth:
    case GestureIntent::MoveSouth:
        return reversal.north_south;
    case GestureIntent::MoveEast:
    case GestureIntent::MoveWest:
        return reversal.west_east;
    default:
        return false;
    }
}

QString AxisReverser::turned_text(CaptureState told)
{
    // After the slash, as in the plain texts, the way the gesture itself points.
    switch (told) {
    // The state is the direction after the swap: North told comes from a gesture that points down,
    // hence "LE".
    case CaptureState::North:
        return tr("ÉSZAK / LE (É-D FORDÍTVA)");
    case CaptureState::South:
        return tr("DÉL / FEL (É-D FORDÍTVA)");
    case CaptureState::East:
        return tr("KELET / BALRA (K-NY FORDÍTVA)");
    case CaptureState::West:
        return tr("NYUGAT / JOBBRA (K-NY FORDÍTVA)");
    default:
        return QString();
    }
}
