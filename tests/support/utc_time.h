#pragma once

// Moments for the tests, written as a calendar date and time of day in UTC.

#include <cstdint>

#include "base/time/date_time.h"

namespace test_support {

inline DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    DateTime::Calendar calendar;
    calendar.year = static_cast<std::uint16_t>(year);
    calendar.month = static_cast<std::uint16_t>(month);
    calendar.day = static_cast<std::uint16_t>(day);
    calendar.hour = static_cast<std::uint16_t>(hour);
    calendar.minute = static_cast<std::uint16_t>(minute);
    calendar.second = static_cast<std::uint16_t>(second);
    return DateTime::from_calendar(calendar);
}

// The moment `seconds` (whole ones) after start.
inline DateTime seconds_after(const DateTime& start, std::int64_t seconds)
{
    return DateTime::from_ticks(start.ticks() +
                                static_cast<std::uint64_t>(seconds * DateTime::ticks_per_second));
}

} // namespace test_support
