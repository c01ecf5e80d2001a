#pragma once

#include <poll.h>
#include <vector>

// What the command side waits on between commands: descriptors to poll beside the caller's own,
// and how long at most (-1: until one of them is ready). The caller polls them and then says it
// woke, whatever woke it.
struct LinkWaits
{
    std::vector<pollfd> polled;
    int timeout_ms = -1;
};
