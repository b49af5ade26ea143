#pragma once

// The figures of a stretch of track that TrackStatistics computes, without the window of recent
// points that computes them: what a finished stretch keeps (the track view keeps one record
// per mark segment) and what the statistics form shows. Units as in TrackStatistics.

#include <cstdint>

struct TrackFigures {
    std::int32_t points = 0;
    std::int32_t lift_points = 0;
    std::int32_t slope_points = 0;
    // Points that have a height (gps::Point::has_altitude): the altitudes mean nothing without.
    std::int32_t altitude_points = 0;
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
    double lift_run = 0.0;  // lift distance of the run in progress
    double slope_run = 0.0; // slope distance of the run in progress
    // The lift and slope distance of the run the stretch opens with, which continues the run in
    // progress at the end of the stretch before; and whether a step of the stretch ended that
    // run (else the run in progress at its end is the one it opened with).
    double opening_lift_run = 0.0;
    double opening_slope_run = 0.0;
    bool lift_run_ended = false;
    bool slope_run_ended = false;
    // The speeds the receiver gave, and how many: a point without one counts in neither, so
    // the averages are over the speeds given.
    double speed_sum = 0.0;
    double lift_speed_sum = 0.0;
    double slope_speed_sum = 0.0;
    std::int32_t speed_points = 0;
    std::int32_t lift_speed_points = 0;
    std::int32_t slope_speed_points = 0;
    double lift_angle_sum = 0.0;
    double slope_angle_sum = 0.0;

    // Adds the figures of the stretch that follows this one: sums add up, extremes keep the
    // larger (the smaller for the minimums, where 0 counts as unset), and the run in progress at
    // the end of this one goes on into the run the other opens with, as one stretch of track
    // would count them. A stretch that does not follow on is merged after end_runs.
    void merge(const TrackFigures& other);
    // Ends the lift or slope run in progress: a gap, a stop, or a stretch left out.
    void end_runs();
    void end_lift_run();
    void end_slope_run();

    double speed_average() const;
    double lift_speed_average() const;
    double slope_speed_average() const;
    double lift_angle_average() const;
    double slope_angle_average() const;

private:
    void add_sums(const TrackFigures& other);
    void merge_extremes(const TrackFigures& other);
    void merge_altitudes(const TrackFigures& other);
    void join_runs(const TrackFigures& other);
};

// Takes the candidate and its index when it exceeds the current maximum.
void raise_maximum(double candidate, std::int32_t index, double& maximum,
                   std::int32_t& maximum_index);

// Takes the candidate when it is below the current minimum. A minimum of 0 is none yet, and a
// candidate of 0 is none (a speed the receiver did not give, a fix without height): it never
// becomes the minimum, nor clears one found before it.
bool lowers_minimum(double candidate, double minimum);
