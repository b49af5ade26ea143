/*
 * Adds up travelled distance. Lengths run from place_, and place_ moves only on a step that
 * reports motion or leaves the noise around it.
 */
#include "gps/geo/odometer.h"

#include "gps/geo/geodesy.h"
#include "gps/geo/recording_policy.h"

namespace gps {

double Odometer::advance(const Point& fix)
{
    if (!started_) {
        restart(fix);
        return 0.0;
    }
    const bool moving = settles(last_, fix) || lies_beyond_noise(place_, fix);
    // last_ follows every fix, so settles always looks at consecutive fixes.
    last_ = fix;
    if (!moving)
        return 0.0;
    const double metres = distance(place_, fix, heights_count(place_, fix));
    place_ = fix;
    return metres;
}

void Odometer::restart(const Point& fix)
{
    place_ = fix;
    last_ = fix;
    started_ = true;
}

bool Odometer::settles(const Point& from, const Point& to)
{
    return reports_motion(from) || reports_motion(to);
}

} // namespace gps
