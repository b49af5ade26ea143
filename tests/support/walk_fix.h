#pragma once

// The fixes of a walker going east at 2 m/s along 46 N at 500 m, as a good receiver gives
// them: what the tests of the receiver's time line and of the Document's intake feed in.

#include <cmath>
#include <cstdint>
#include <numbers>

#include "base/time/date_time.h"
#include "gps/geo/geodesy.h"
#include "gps/geo/point.h"

namespace test_support {

// The fix `seconds` (whole or not) after `start`, 2 m east of 46 N 7 E for each second.
inline gps::Point walk_east(const DateTime& start, double seconds)
{
    gps::Point point;
    point.latitude = 46.0;
    point.longitude =
        7.0 + 2.0 * seconds /
                  (gps::metres_per_degree_longitude * std::cos(46.0 * gps::radians_per_degree));
    point.altitude = 500.0;
    point.time = DateTime::from_ticks(
        start.ticks() + static_cast<std::uint64_t>(seconds * DateTime::ticks_per_second));
    point.speed = 2.0;
    point.satellites = 7;
    point.course = std::numbers::pi / 2;
    point.hdop = 1.0;
    return point;
}

} // namespace test_support
