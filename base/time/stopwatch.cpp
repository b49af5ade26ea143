/*
 * Measures spans on the platform's monotonic millisecond clock. Construction stores the start,
 * elapsed reads the seconds since it, and lap also restarts from now.
 */
#include "base/time/stopwatch.h"

#include "platform/device/clock.h"

namespace {

double now_ms()
{
    return static_cast<double>(platform::monotonic_ms());
}

} // namespace

Stopwatch::Stopwatch() : start_ms_(now_ms())
{}

double Stopwatch::elapsed() const
{
    return (now_ms() - start_ms_) * 0.001;
}

double Stopwatch::lap()
{
    const double now = now_ms();
    const double seconds = (now - start_ms_) * 0.001;
    start_ms_ = now;
    return seconds;
}
