/*
 * Flat-earth distance helpers and the tests that accept or refuse a receiver fix. offset_between
 * underlies distance and distance_to_segment. is_valid_fix judges one fix alone. is_plausible_fix
 * adds checks on the step from the previous fix, using these distances and a separate height
 * reference.
 */
#include "gps/geo/geodesy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gps {
namespace {

constexpr int min_satellites = 3;
constexpr double max_hdop = 8.0;
// One shared speed limit: is_valid_fix caps a fix's own speed with it, and is_plausible_fix caps
// the distance covered per second of a step.
constexpr double max_speed = max_fix_speed;
constexpr double max_speed_change = 15.0;  // m/s per second
constexpr double max_climb = 50.0;         // m per second
constexpr double turn_test_speed = 5.0;    // m/s
constexpr double turn_test_interval = 2.0; // s
constexpr double max_turn = std::numbers::pi / 2;

// b - a in degrees of longitude, the shorter way round.
double longitude_difference(double a, double b)
{
    double d = b - a;
    // fmod keeps the sign of its first argument, so shrinking the magnitude leaves d between -360
    // and 360. Example: a = 170, b = -170 gives -340, which stays -340 here and becomes 20 below.
    d = d > 0 ? std::fmod(d, 360.0) : -std::fmod(-d, 360.0);
    if (d > 180.0) {
        d -= 360.0;
    } else if (d < -180.0) {
        d += 360.0;
    }
    return d;
}

double clamp_latitude(double latitude)
{
    return std::clamp(latitude, -90.0, 90.0);
}

// The angle between two headings in radians, 0 to pi: a turn across north is a small turn.
double heading_difference(double a, double b)
{
    // Example: headings 0.1 and 2π - 0.1 differ by 2π - 0.2, which is over π, so the result is
    // 0.2.
    const double d = std::fmod(std::fabs(a - b), 2 * std::numbers::pi);
    return d > std::numbers::pi ? 2 * std::numbers::pi - d : d;
}

bool all_finite(const Point& p)
{
    return std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::isfinite(p.altitude) &&
           std::isfinite(p.speed) && std::isfinite(p.course) && std::isfinite(p.hdop);
}

// The height changed by at most max_climb a second since the reference; without a height on
// either, there is nothing to check.
bool is_plausible_climb(const Point& fix, const Point& reference)
{
    // An invalid reference, such as a default Point, also lets any climb pass.
    if (!heights_count(reference, fix) || !is_valid_fix(reference))
        return true;
    const double dt = fix.time.diff_seconds(reference.time);
    return std::fabs(fix.altitude - reference.altitude) <= max_climb * dt;
}

} // namespace

Vector3 offset_between(const Point& a, const Point& b, bool with_altitude)
{
    const double d = longitude_difference(a.longitude, b.longitude);
    const double lat_a = clamp_latitude(a.latitude);
    const double lat_b = clamp_latitude(b.latitude);
    // The latitude farther from the equator has the smaller cosine. Example: with 60 and 10, one
    // degree of longitude counts as about 55660 m.
    const double polar = std::fabs(lat_a) > std::fabs(lat_b) ? lat_a : lat_b;
    Vector3 offset;
    offset.north = (lat_b - lat_a) * metres_per_degree_latitude;
    offset.east = metres_per_degree_longitude * std::cos(polar * radians_per_degree) * d;
    offset.up = with_altitude ? b.altitude - a.altitude : 0.0;
    return offset;
}

double distance(const Point& a, const Point& b, bool with_altitude)
{
    return offset_between(a, b, with_altitude).length();
}

bool heights_count(const Point& from, const Point& to)
{
    return from.has_altitude() && to.has_altitude();
}

double distance_to_segment(const Point& p, const Point& a, const Point& b, bool with_altitude)
{
    // u and w run from p to each end, and s runs from a to b. k is the projection of a→p onto s,
    // and it is 0 or less when p lies before a.
    const Vector3 u = offset_between(p, a, with_altitude);
    const Vector3 w = offset_between(p, b, with_altitude);
    const Vector3 s = w - u;
    const double k = (-u).dot(s);
    if (k <= 0)
        return u.length();
    const double m = s.dot(s);
    // When a equals b, s is zero and k is 0, so the branch above already returned and m is never 0
    // in the division below.
    if (m <= k)
        return w.length();
    // Foot of the perpendicular. Example: a (0,0), b (10,0), p (4,3) gives u (-4,-3), k 40, m 100,
    // t 0.4, offset (0,-3), so the distance is 3.
    return (u + (k / m) * s).length();
}

bool points_equal(const Point& a, const Point& b)
{
    return a.latitude == b.latitude && a.longitude == b.longitude && a.altitude == b.altitude;
}

bool is_valid_fix(const Point& p)
{
    // A default Point has zero coordinates, so a fix at exactly 0,0,0 is refused.
    // satellites_unknown lets a fix pass whatever its count.
    return !points_equal(p, Point()) && all_finite(p) &&
           (p.satellites >= min_satellites || p.satellites_unknown) && p.hdop <= max_hdop &&
           p.speed <= max_speed;
}

bool is_plausible_fix(const Point& fix, const Point& previous, const Point& last_height)
{
    if (!is_valid_fix(fix))
        return false;
    // With no valid previous fix there is nothing to compare the step with.
    if (!is_valid_fix(previous))
        return true;
    const double dt = fix.time.diff_seconds(previous.time);
    // The step is three-dimensional only when both fixes have a height.
    if (distance(previous, fix, heights_count(previous, fix)) > max_speed * dt)
        return false;
    if (fix.has_speed() && previous.has_speed() &&
        std::fabs(fix.speed - previous.speed) > max_speed_change * dt)
        return false;
    // The turn is tested only for fast steps close in time; other steps never compare courses.
    if (fix.speed > turn_test_speed && dt < turn_test_interval &&
        heading_difference(previous.course, fix.course) > max_turn) {
        return false;
    }
    // The climb is checked against last_height, not previous, so 2D fixes in between still leave
    // the check in force.
    return is_plausible_climb(fix, last_height);
}

bool is_plausible_fix(const Point& fix, const Point& previous)
{
    return is_plausible_fix(fix, previous, previous);
}

} // namespace gps
