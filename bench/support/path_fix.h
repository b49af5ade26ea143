#pragma once

// A fix of a benchmark's path, placed in metres north, east and up of 46.5 N 7.5 E at 1500 m:
// a good receiver's fix of 8 satellites at an hdop of 1, whose speed (5 m/s) and course (north)
// stay steady, which the recorder's checks of a fix against the one before take.

#include <cmath>
#include <cstdint>

#include "base/time/date_time.h"
#include "gps/geo/geodesy.h"
#include "gps/geo/point.h"

inline gps::Point path_fix(double north, double east, double up, std::uint64_t ticks)
{
    gps::Point point;
    point.latitude = 46.5 + north / gps::metres_per_degree_latitude;
    point.longitude =
        7.5 + east / (gps::metres_per_degree_longitude * std::cos(46.5 * gps::radians_per_degree));
    point.altitude = 1500.0 + up;
    point.time = DateTime::from_ticks(ticks);
    point.speed = 5.0;
    point.satellites = 8;
    point.course = 0.0;
    point.hdop = 1.0;
    return point;
}
