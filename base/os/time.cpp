#include "base/os/time.h"

#include "base/time/stopwatch.h"
#include "platform/device/clock.h"
#include "platform/device/local_time.h"

namespace os {
namespace {

// Started by the static initialisers, before the main entry runs.
const Stopwatch process_start;

} // namespace

std::uint32_t tick_count()
{
    return platform::tick_count();
}

int time_zone_bias_hours()
{
    // The bias in minutes as the device defines it: UTC = local + bias.
    const auto bias_minutes = static_cast<int>(-platform::utc_offset_seconds_now() / 60);
    return bias_minutes / 60;
}

double seconds_since_start()
{
    return process_start.elapsed();
}

} // namespace os
