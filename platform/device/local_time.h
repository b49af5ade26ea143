#pragma once

// Local time of the device: the zone rules come from TZ (the system zone when unset), read
// through localtime_r. A change of TZ counts from the next call; the system zone is loaded once
// per value of TZ, so a replaced zone file counts only after TZ changes or the program restarts.

#include <cstdint>
#include <string>

namespace platform {

// A broken-down time.
struct CivilTime {
    int year = 1970;
    int month = 1;       // 1-12
    int day = 1;         // 1-31
    int day_of_week = 4; // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// The calendar clock now, as local time and as UTC.
CivilTime local_now();
CivilTime utc_now();

// A point of POSIX time (seconds since 1970-01-01 UTC, plus nanoseconds) in local time.
CivilTime local_from_unix(std::int64_t seconds, std::int32_t nanoseconds);

// Seconds that, added to UTC, give local time at the POSIX time `seconds` (daylight saving
// included): 3600 for CET in winter, 7200 in summer, -18000 for EST.
std::int64_t utc_offset_seconds_at(std::int64_t seconds);

// The date in the user's time locale (LC_ALL / LC_TIME / LANG): the locale's numeric date
// ("%x"), or its long form with weekday and month names.
std::u16string format_local_date(int year, int month, int day, int day_of_week, bool long_form);

} // namespace platform
