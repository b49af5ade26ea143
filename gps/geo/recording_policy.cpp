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
    return metres_per_hdop * std::max(fix.hdop, 1.0);
}

bool stands_still(const Point& from, const Point& to)
{
    return is_at_rest(from) && is_at_rest(to) &&
           distance(from, to, false) <= position_noise(from) + position_noise(to);
}

bool is_disconnection(const Point& last, const Point& fix)
{
    const double dt = fix.time.diff_seconds(last.time);
    return dt > disconnection_gap || dt < 0.0;
}

} // namespace gps
