#pragma once

// Metric computations on fixes over a local flat approximation (no ellipsoid), and the two
// tests that decide whether a fix from the receiver is used.

#include "gps/geo/point.h"
#include "gps/geo/vector3.h"

namespace gps {

constexpr double metres_per_degree_longitude = 111319.49079327358; // at the equator
constexpr double metres_per_degree_latitude = 110946.25761481377;
constexpr double radians_per_degree = 0.017453292519943295;
// The fastest a valid fix may move, in m/s (is_valid_fix, is_plausible_fix).
constexpr double max_fix_speed = 100.0;

// Offset from a to b in metres. The longitude difference takes the shorter way across the date
// line; the east component is scaled by the cosine of the latitude nearer a pole. Up is the
// altitude difference when `with_altitude`, else 0.
Vector3 offset_between(const Point& a, const Point& b, bool with_altitude);

// Length of offset_between: horizontal, or three-dimensional `with_altitude`.
double distance(const Point& a, const Point& b, bool with_altitude);

// A step's heights count, in its length, its climb and its angle, only between two fixes that
// both have one (Point::has_altitude): a 2D fix's 0 m is no height.
bool heights_count(const Point& from, const Point& to);

// Distance in metres from p to the segment from a to b.
double distance_to_segment(const Point& p, const Point& a, const Point& b, bool with_altitude);

// Latitude, longitude and altitude exactly equal; the rest is ignored.
bool points_equal(const Point& a, const Point& b);

// A fix worth using: not the empty point, every number finite, at least 3 satellites (or a count
// the receiver did not report), hdop at most 8 and speed at most 100 m/s.
bool is_valid_fix(const Point& p);

// A valid fix that fits the previous accepted one: it moved at most 100 m/s, changed speed by
// at most 15 m/s per second (when both gave a speed) and altitude by at most 50 m per second, and,
// when faster than 5 m/s within 2 s, turned by at most a quarter turn. The distance counts heights
// only when heights_count; the climb is checked against `last_height`, the latest accepted fix that
// had a height (previous itself when it has one), so 2D fixes between do not turn the check off: a
// spike after them is refused as one right after a 3D fix is. True whenever `previous` is not
// valid.
bool is_plausible_fix(const Point& fix, const Point& previous, const Point& last_height);
// As above, the height checked against `previous`.
bool is_plausible_fix(const Point& fix, const Point& previous);

} // namespace gps
