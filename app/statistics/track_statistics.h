#pragma once

// The statistics of a stretch of track: counts, times, distances, extremes of speed and
// altitude with the indices of their points, ascent and descent, and the split of the moving
// part into lifts (going up) and slopes (going down) with their speeds, runs and angles.
//
//   TrackStatistics segment;
//   for (index = first; index <= last; ++index) segment.add_point(reader.point(index), index);
//   totals.merge(segment);
//
// A sliding window of the last ten seconds of points decides, for every point, whether the
// user is moving, and if so whether on a lift or on a slope; a moving step that no heights
// judge is neither, and counts only in the totals. Times are in seconds, distances
// and altitudes in metres, speeds in m/s, angles in radians. A speed or altitude of 0 counts as
// "not set" in the minimum fields (receivers report 0 when they know nothing better); a speed
// the receiver left out (gps::Point::has_speed) counts in no speed figure, and never makes a
// point a stopped one by itself.
// Averages are the sums divided by their counts (see the *_average helpers), 0 for no points.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "app/statistics/track_figures.h"
#include "app/track/fixed_ring.h"
#include "gps/geo/odometer.h"
#include "gps/geo/point.h"

struct TrackStatistics : TrackFigures {
    static constexpr std::size_t window_length = 10;      // points
    static constexpr double window_span = 10.0;           // s
    static constexpr double moving_threshold = 0.4166666; // metres a moving step covers at least
    static constexpr int mean_angle_depth = 5;            // oldest window angles that count
    static constexpr double step_gap = 10.0;              // s; a longer step breaks the runs

    // The angle of a step without heights, which the mean angle leaves out.
    static constexpr double no_angle = std::numeric_limits<double>::quiet_NaN();

    // The recent points, oldest first, and one angle per point aligned with them.
    FixedRing<gps::Point, window_length> window;
    FixedRing<double, window_length> angles;
    // Back to the empty record: every number 0, both windows empty.
    void clear();

    // Before the first add_point of a stretch that goes on from the track before it: the points
    // of the window span before the stretch's first point (the window_length points before it
    // will do), and back to where the track's odometer settles (TrackSteps::settled_from),
    // oldest first, `joined` as for add_point. They count in no figure, but the stretch's first
    // steps are judged and measured with them as the whole track judges them, and the step onto
    // its first point is left to the stretch before, which ends on that point.
    void lead_in(const gps::Point& point, bool joined = true);
    // Adds the next point of the track (points come in track order); index is the point's index
    // in the track, kept by the extremes. A step that does not join the point before (`joined`
    // false: a gap the track's marks tell, see TrackSteps), or that gps::is_disconnection leaves
    // out, counts in no figure, as the day's distance leaves it out: it ends the runs, and the
    // window begins afresh at the point.
    void add_point(const gps::Point& point, std::int32_t index, bool joined = true);

    // Adds the record of the stretch that follows: its figures (the runs cut by the end of this
    // one joined), and its window after this one's.
    void merge(const TrackStatistics& other);

private:
    // One step from the previous point: its length as the track counts it (gps::Odometer),
    // altitude change and time. Heights count only when both points have one: otherwise the
    // length is along the ground, the change 0 and the step has no angle.
    struct Step {
        double d = 0.0;
        double dh = 0.0;
        double dt = 0.0;
        bool heights = false;
    };

    void update_extremes(const gps::Point& point, std::int32_t index);
    void enter_window(const gps::Point& point, double metres);
    bool follows_gap(const gps::Point& point, bool joined) const;
    void restart_window(const gps::Point& point);
    Step measure_step(const gps::Point& point, const gps::Point& previous, double metres);
    void prune_window(const gps::Point& point);
    void add_moving_step(const gps::Point& point, std::int32_t index, const Step& step);
    // What a moving step is: a lift, a slope, or neither when no heights tell.
    enum class Leg { lift, slope, untold };
    Leg leg_of(const gps::Point& point, const Step& step) const;
    bool heights_tell(const gps::Point& point) const;
    bool is_lift(const gps::Point& point) const;
    double mean_angle() const;
    void add_lift_step(const gps::Point& point, std::int32_t index, const Step& step);
    void add_slope_step(const gps::Point& point, std::int32_t index, const Step& step);

    // lead_in ran: the next add_point opens the stretch.
    bool led_in_ = false;
    // What the steps add, as every figure of the track counts them.
    gps::Odometer odometer_;
};
