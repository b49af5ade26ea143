#pragma once

// A property the code under test promises for every input: when it does not hold, the target
// aborts, and libFuzzer keeps the input that broke it.

#include <cstdlib>

inline void fuzz_check(bool condition)
{
    if (!condition)
        std::abort();
}
