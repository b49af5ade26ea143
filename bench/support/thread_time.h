#pragma once

// CPU time of the calling thread in milliseconds: the machine may be shared, and what a
// benchmark measures runs on the calling thread alone.

#include <ctime>

inline double thread_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}
