#include "base/os/time.h"

#include "base/time/date_time.h"
#include "base/time/stopwatch.h"
#include "platform/device/clock.h"
#include "platform/device/local_time.h"

namespace os {
namespace {

// Started by the static initialisers, before the main entry runs.
const Stopwatch process_start;

// Seconds from 1601-01-01 to 1970-01-01, where POSIX time begins.
constexpr std::int64_t unix_epoch_seconds = 11'644'473'600;

std::int64_t unix_seconds_of(const DateTime& utc)
{
    return static_cast<std::int64_t>(utc.ticks() / DateTime::ticks_per_second) - unix_epoch_seconds;
}

} // namespace

std::uint32_t tick_count()
{
    return platform::tick_count();
}

int time_zone_bias_minutes(const DateTime& utc)
{
    return static_cast<int>(-platform::utc_offset_seconds_at(unix_seconds_of(utc)) / 60);
}

double seconds_since_start()
{
    return process_start.elapsed();
}

} // namespace os
