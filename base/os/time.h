#pragma once

#include <cstdint>

namespace os {

// The device's 32-bit millisecond tick count (wraps after 49.7 days); log lines begin with it.
std::uint32_t tick_count();

// Whole hours that, added to local time, give UTC (negative east of Greenwich), for the zone
// rules in effect now (TZ honoured). Local time is UTC plus minus this many hours; a zone with
// a half-hour offset yields whole hours only (truncated toward zero).
int time_zone_bias_hours();

// Seconds since the program was loaded (a stopwatch started by the static initialisers).
double seconds_since_start();

} // namespace os
