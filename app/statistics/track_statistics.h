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
// user is moving, and if so whether on a lift or on a slope. Times are in seconds, distances
// and altitudes in metres, speeds in m/s, angles in radians. A speed or altitude of 0 counts as
// "not set" in the minimum fields (receivers report 0 when they know nothing better).
// Averages are the sums divided by their counts (see the *_average helpers), 0 for no points.

#include <cstddef>
#include <cstdint>

#include "app/track/fixed_ring.h"
#include "gps/geo/point.h"

struct TrackStatistics {
    static constexpr std::size_t window_length = 10;      // points
    static constexpr double window_span = 10.0;           // s
    static constexpr double moving_threshold = 0.4166666; // m/s and metres per step
    static constexpr int mean_angle_depth = 5;            // oldest window angles that count
    static constexpr double step_gap = 10.0;              // s; a longer step breaks the runs

    std::int32_t points = 0;
    std::int32_t lift_points = 0;
    std::int32_t slope_points = 0;
    double total_time = 0.0;
    double moving_time = 0.0;
    double stopped_time = 0.0;
    double lift_time = 0.0;
    double slope_time = 0.0;
    double total_distance = 0.0;
    double lift_distance = 0.0;
    double slope_distance = 0.0;
    double longest_lift_run = 0.0;
    double longest_slope_run = 0.0;
    double max_speed = 0.0;
    double min_speed = 0.0;
    std::int32_t max_speed_index = 0;
    double lift_max_speed = 0.0;
    std::int32_t lift_max_speed_index = 0;
    double slope_max_speed = 0.0;
    std::int32_t slope_max_speed_index = 0;
    double max_altitude = 0.0;
    std::int32_t max_altitude_index = 0;
    double min_altitude = 0.0;
    std::int32_t min_altitude_index = 0;
    double climb = 0.0;
    double descent = 0.0;
    double max_lift_angle = 0.0;
    std::int32_t max_lift_angle_index = 0;
    double max_slope_angle = 0.0; // positive downhill
    std::int32_t max_slope_angle_index = 0;
    // The recent points, oldest first, and one angle per point aligned with them.
    FixedRing<gps::Point, window_length> window;
    FixedRing<double, window_length> angles;
    double lift_run = 0.0;  // lift distance of the run in progress
    double slope_run = 0.0; // slope distance of the run in progress
    double speed_sum = 0.0;
    double lift_speed_sum = 0.0;
    double slope_speed_sum = 0.0;
    double lift_angle_sum = 0.0;
    double slope_angle_sum = 0.0;

    // Back to the empty record: every number 0, both windows empty.
    void clear();

    // Adds the next point of the track (points come in track order); index is the point's index
    // in the track, kept by the extremes.
    void add_point(const gps::Point& point, std::int32_t index);

    // Adds the record of another stretch (usually the one that follows).
    void merge(const TrackStatistics& other);

    double speed_average() const;
    double lift_speed_average() const;
    double slope_speed_average() const;
    double lift_angle_average() const;
    double slope_angle_average() const;

private:
    // One step from the previous point: 3-D length, altitude change (0 when either altitude is
    // unset) and time.
    struct Step {
        double d = 0.0;
        double dh = 0.0;
        double dt = 0.0;
    };

    void update_extremes(const gps::Point& point, std::int32_t index);
    Step measure_step(const gps::Point& point, const gps::Point& previous);
    void prune_window(const gps::Point& point);
    void add_moving_step(const gps::Point& point, std::int32_t index, const Step& step);
    bool is_lift(const gps::Point& point) const;
    double mean_angle() const;
    void add_lift_step(const gps::Point& point, std::int32_t index, const Step& step);
    void add_slope_step(const gps::Point& point, std::int32_t index, const Step& step);
    void add_sums(const TrackStatistics& other);
    void merge_extremes(const TrackStatistics& other);
};
