/*
 * Thresholds for rest, noise and gaps, built on reported speed, hdop and time steps.
 */
#include "gps/geo/recording_policy.h"

#include <algorithm>

#include "gps/geo/geodesy.h"

namespace gps {

bool is_at_rest(const Point& fix)
{
    return fix.has_speed() && fix.speed < rest_speed;
}

bool reports_motion(const Point& fix)
{
    return fix.has_speed() && fix.speed >= rest_speed;
}

double position_noise(const Point& fix)
{
    // Example: hdop 0.6 counts as 1, giving 5 m; hdop 2 gives 10 m.
    return metres_per_hdop * std::max(fix.hdop, 1.0);
}

bool lies_beyond_noise(const Point& place, const Point& fix)
{
    // Each fix's own noise is added, so two hdop-1 fixes must lie over 10 m apart.
    return distance(place, fix, false) > position_noise(place) + position_noise(fix);
}

bool stands_still(const Point& from, const Point& to)
{
    return is_at_rest(from) && is_at_rest(to) && !lies_beyond_noise(from, to);
}

bool is_disconnection(const Point& last, const Point& fix)
{
    const double dt = fix.time.diff_seconds(last.time);
    // A negative step, time running backwards, is also a gap.
    return dt > disconnection_gap || dt < 0.0;
}

} // namespace gps
