#pragma once

#include <cstdint>

#include "base/time/date_time.h"

namespace gps {

// One fix from the receiver. Passed and stored by value; owns nothing.
struct Point {
    double latitude = 0.0;       // degrees, north positive
    double longitude = 0.0;      // degrees, east positive
    double altitude = 0.0;       // metres, antenna altitude as the receiver sent it; 0 when none
    DateTime time;               // UTC; the default value means that no time has been set
    double speed = 0.0;          // metres per second; 0 when the receiver gave none
    std::uint8_t satellites = 0; // satellites used (the low 8 bits of the receiver's count)
    // The receiver left its count of satellites used out, sent 0 beside a fix, or sent no GGA
    // for the fix: `satellites` then holds the number its last GSA listed as used (0 without
    // one), which tells, but decides nothing.
    bool satellites_unknown = false;
    double course = 0.0; // radians clockwise from true north
    double hdop = 0.0;   // horizontal dilution of precision
    // The receiver sent an altitude, 0.0 m included (a coastal walk). Known only in memory: the
    // 32-byte record keeps no sign of it, so a point read back at 0 m has no height.
    bool altitude_given = false;
    // The receiver left its speed out (an RMC whose speed field is empty): `speed` then holds 0,
    // which tells nothing. The 32-byte record keeps it as a negative speed.
    bool speed_unknown = false;

    Point() = default;
    Point(const Point& other) = default;
    Point& operator=(const Point& other) = default;

    // Copies every field.
    void assign(const Point& other) { *this = other; }

    // The receiver gave an altitude. A 2D fix, or a GGA that leaves the field empty, leaves 0; a
    // true altitude of exactly 0 m counts as a height where altitude_given still tells it.
    bool has_altitude() const { return altitude != 0.0 || altitude_given; }

    // The receiver gave a speed over the ground; a negative one is none.
    bool has_speed() const { return !speed_unknown && speed >= 0.0; }

    // Latitude, longitude and altitude are all exactly 0: the point that stands for "no point".
    bool is_empty() const { return latitude == 0.0 && longitude == 0.0 && altitude == 0.0; }
};

} // namespace gps
