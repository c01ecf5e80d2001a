#pragma once

#include "mount/discovery/ratediscovery.h"

#include <QString>

// What a start of control found, handed to the window before the capture worker runs: where the
// rates came from, and the rate and tracking state control starts from.
struct ControlStart
{
    RateDiscovery discovery;
    QString rate_label;
    bool tracking = false;
};
