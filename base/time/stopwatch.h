#pragma once

#include <cstdint>

// Seconds measured on the process's monotonic millisecond clock (milliseconds since boot, not
// wrapping after 49.7 days; replaceable in tests through platform::FakeClock), read as elapsed
// time or as lap time. Unaffected by changes of the calendar clock.
class Stopwatch {
public:
    // Starts now.
    Stopwatch();

    // Seconds since the start; the stopwatch keeps running from the same start.
    double elapsed() const;
    // Seconds since the start; the next lap counts from now.
    double lap();

private:
    double start_ms_;
};
