#pragma once

// What the recorder counts as rest, as a gap in a track and as the noise of a fix: the one
// policy that the recorder (its stops, gaps and the day's distance) and every figure of a stored
// track (TrackSteps, gps::Odometer) read.

#include "gps/geo/point.h"

namespace gps {

// Seconds between two fixes beyond which a track has a gap: the step across it counts nowhere.
constexpr double disconnection_gap = 60.0;
// Speed under which a receiver reports rest, in m/s (1.5 km/h).
constexpr double rest_speed = 0.4166666;
// A receiver's horizontal error in metres for each unit of its dilution of precision.
constexpr double metres_per_hdop = 5.0;

// The receiver reports rest at the fix: it gave a speed, slower than rest_speed (a receiver on
// a table reports 0). A fix without a speed is never at rest for that reason alone.
bool is_at_rest(const Point& fix);

// The receiver reports movement at the fix: it gave a speed of rest_speed or more.
bool reports_motion(const Point& fix);

// The metres by which the receiver may put the fix off its true place: metres_per_hdop for each
// unit of its hdop, an hdop under 1, or none from a receiver that sends no GGA, counting as 1.
double position_noise(const Point& fix);

// The receiver has left the place: the fix lies farther from it, along the ground, than the
// noise of the two positions (position_noise of each) allows.
bool lies_beyond_noise(const Point& place, const Point& fix);

// The step from one fix to the next is the noise of a receiver standing still: both fixes at
// rest and no farther apart along the ground than the noise of their positions.
bool stands_still(const Point& from, const Point& to);

// A step that every figure of a track leaves out, where the recorder sets a Disconnect mark:
// more than disconnection_gap seconds from last to fix, or a fix older than the last.
bool is_disconnection(const Point& last, const Point& fix);

} // namespace gps
