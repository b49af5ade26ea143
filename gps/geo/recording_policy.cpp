#include "gps/geo/recording_policy.h"

#include <algorithm>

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

bool is_disconnection(const Point& last, const Point& fix)
{
    const double dt = fix.time.diff_seconds(last.time);
    return dt > disconnection_gap || dt < 0.0;
}

} // namespace gps
