#pragma once

// The distance of what a receiver moved, fix by fix, as every figure of a track counts it. Rest
// is judged by where the receiver is, not by each step alone: while neither fix of a step
// reports movement (gps::reports_motion), the count goes on from the last place it counted (or
// where it began), and the receiver has moved once it lies farther from that place than the
// noise of the two positions (gps::lies_beyond_noise). So the jitter of an hour on a table
// adds nothing, while movement however slow, or whose speed the receiver leaves out, adds its
// length once it has left the noise behind. A step that reports movement counts from that place
// too, so the first one after a rest adds the way from where the rest was. Lengths are in three
// dimensions when heights_count, else along the ground.
//
//   gps::Odometer odometer;
//   for (const gps::Point& fix : fixes)
//       metres += joined ? odometer.advance(fix) : (odometer.restart(fix), 0.0);
//
// Its state after a step that reports movement, or after a restart, is the same whatever came
// before (settles): a walk that begins there counts the same as one from the track's start.

#include "gps/geo/point.h"

namespace gps {

class Odometer {
public:
    // The metres that the step from the last fix taken onto fix adds; the first fix adds none.
    double advance(const Point& fix);
    // A gap lies before fix: the count goes on from it, and nothing is added.
    void restart(const Point& fix);

    // The step from one fix onto the next leaves every odometer that takes it in one state.
    static bool settles(const Point& from, const Point& to);

private:
    Point place_; // where the count goes on from
    Point last_;  // the last fix taken
    bool started_ = false;
};

} // namespace gps
