#pragma once

#include <cstdint>

class DateTime;

namespace os {

// The device's 32-bit millisecond tick count (wraps after 49.7 days); log lines begin with it.
std::uint32_t tick_count();

// Minutes that, added to local time, give UTC (negative east of Greenwich) at the UTC moment
// `utc`, under the zone's rules (TZ honoured) with the daylight saving in effect at that moment:
// -330 for Asia/Kolkata, 210 for America/St_Johns in winter and 150 in summer. Local time is
// `utc` plus minus this many minutes.
int time_zone_bias_minutes(const DateTime& utc);

// Seconds since the program was loaded (a stopwatch started by the static initialisers).
double seconds_since_start();

} // namespace os
