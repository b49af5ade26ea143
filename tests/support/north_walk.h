#pragma once

// A walker going north from 46 N 7 E at 500 m, a metre per fix and 20 fixes a second: long
// tracks of today that a test or a benchmark writes ahead of a run.

#include <cstdint>

#include "base/time/date_time.h"
#include "gps/geo/geodesy.h"
#include "gps/geo/point.h"

namespace test_support {

// The fix i of the walk that began at start.
inline gps::Point north_walk(const DateTime& start, std::int64_t i)
{
    gps::Point point;
    point.longitude = 7.0;
    point.latitude = 46.0 + static_cast<double>(i) / gps::metres_per_degree_latitude;
    point.altitude = 500.0;
    point.speed = 20.0;
    point.satellites = 8;
    point.hdop = 1.0;
    point.time = DateTime::from_ticks(start.ticks() + static_cast<std::uint64_t>(i) *
                                                          DateTime::ticks_per_second / 20);
    return point;
}

} // namespace test_support
