#pragma once

#include <cstdlib>

// A broken invariant ends the run as a crash, so libFuzzer keeps the input.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}
