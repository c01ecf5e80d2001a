#pragma once

// Which of the mount's axes the user has reversed (after a meridian flip, or behind a star
// diagonal): the mouse then asks for the opposite direction on that axis.
struct AxisReversal
{
    bool north_south = false;
    bool west_east = false;

    bool operator==(const AxisReversal &other) const
    {
        return north_south == other.north_south && west_east == other.west_east;
    }
    bool operator!=(const AxisReversal &other) const { return !(*this == other); }
};
