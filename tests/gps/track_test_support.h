#pragma once

// Shared by the track store tests: a fresh folder per test and fixes placed by metres.

#include <gtest/gtest.h>

#include <cmath>

#include "gps/geo/point.h"
#include "tests/support/scratch_folder.h"

namespace track_test {

inline gps::Point fix(double longitude, double latitude, double altitude = 0.0)
{
    gps::Point point;
    point.longitude = longitude;
    point.latitude = latitude;
    point.altitude = altitude;
    point.satellites = 7;
    point.hdop = 1.2;
    return point;
}

// The point moved by metres east and north (the geodesy's flat approximation).
inline gps::Point moved(const gps::Point& from, double east, double north)
{
    gps::Point point = from;
    point.latitude += north / 110946.25761481377;
    point.longitude +=
        east / (111319.49079327358 * std::cos(point.latitude * 0.017453292519943295));
    return point;
}

} // namespace track_test
