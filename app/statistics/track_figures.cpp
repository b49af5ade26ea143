/*
 * Joins the figures of two stretches of one track, with the later one passed to merge, and derives
 * averages from them. Sums and counts are added, and each extreme keeps the index of the point
 * that set it. Lift and slope runs are carried across the seam. For that, each kind of run keeps
 * four values: the longest run inside, the run the stretch opens with, the run still going at its
 * end, and whether any step ended a run.
 */
#include "app/statistics/track_figures.h"

#include <algorithm>

namespace {

double average(double sum, std::int32_t count)
{
    // A zero count gives 0 rather than a division by zero.
    return count == 0 ? 0.0 : sum / count;
}

// One kind of run (lift or slope) of the stretch that follows.
struct NextRun {
    double longest;
    double in_progress;
    double opening;
    bool ended;
};

// The run in progress at the end of one stretch goes on into the one the next opens with; the
// next one's run in progress goes on from it unless a step of the next one ended it.
void join_run(double& longest, double& in_progress, double& opening, bool& ended,
              const NextRun& next)
{
    // Say this stretch's run in progress is 3 with longest 5, and the next opens with 4 with
    // longest 2: the run across the seam, 3 + 4 = 7, becomes the longest.
    longest = std::max({longest, next.longest, in_progress + next.opening});
    // The opening run grows only while nothing in this stretch ended it: opening 3 with no end,
    // joined to an opening 4, gives 7.
    if (!ended)
        opening += next.opening;
    // A run that the next stretch ended cannot reach its end, so only that stretch's own run is in
    // progress; otherwise this one's goes on through it.
    in_progress = next.ended ? next.in_progress : in_progress + next.in_progress;
    ended = ended || next.ended;
}

} // namespace

void raise_maximum(double candidate, std::int32_t index, double& maximum,
                   std::int32_t& maximum_index)
{
    // Only a strictly larger value replaces, so on a tie the earlier index stays.
    if (candidate > maximum) {
        maximum = candidate;
        maximum_index = index;
    }
}

bool lowers_minimum(double candidate, double minimum)
{
    // Zero counts as no value: a zero candidate never lowers, and a zero minimum takes any other,
    // so minimum 0 and candidate 2.5 give true.
    return candidate != 0.0 && (minimum == 0.0 || candidate < minimum);
}

void TrackFigures::merge(const TrackFigures& other)
{
    // An empty other changes nothing; an empty this takes the other whole, run state and indices
    // included.
    if (other.points == 0)
        return;
    if (points == 0) {
        *this = other;
        return;
    }
    join_runs(other);
    // Must come before add_sums: merge_altitudes tells a side without heights by its
    // altitude_points, which the adding would change.
    merge_extremes(other);
    add_sums(other);
}

void TrackFigures::end_runs()
{
    end_lift_run();
    end_slope_run();
}

void TrackFigures::end_lift_run()
{
    // Marking the run ended stops join_run from growing opening_lift_run past this point.
    lift_run = 0.0;
    lift_run_ended = true;
}

void TrackFigures::end_slope_run()
{
    slope_run = 0.0;
    slope_run_ended = true;
}

void TrackFigures::add_sums(const TrackFigures& other)
{
    points += other.points;
    lift_points += other.lift_points;
    slope_points += other.slope_points;
    altitude_points += other.altitude_points;
    total_time += other.total_time;
    moving_time += other.moving_time;
    stopped_time += other.stopped_time;
    lift_time += other.lift_time;
    slope_time += other.slope_time;
    total_distance += other.total_distance;
    lift_distance += other.lift_distance;
    slope_distance += other.slope_distance;
    climb += other.climb;
    descent += other.descent;
    speed_sum += other.speed_sum;
    speed_points += other.speed_points;
    lift_speed_points += other.lift_speed_points;
    slope_speed_points += other.slope_speed_points;
    lift_speed_sum += other.lift_speed_sum;
    slope_speed_sum += other.slope_speed_sum;
    lift_angle_sum += other.lift_angle_sum;
    slope_angle_sum += other.slope_angle_sum;
}

void TrackFigures::join_runs(const TrackFigures& other)
{
    join_run(
        longest_lift_run, lift_run, opening_lift_run, lift_run_ended,
        {other.longest_lift_run, other.lift_run, other.opening_lift_run, other.lift_run_ended});
    join_run(
        longest_slope_run, slope_run, opening_slope_run, slope_run_ended,
        {other.longest_slope_run, other.slope_run, other.opening_slope_run, other.slope_run_ended});
}

void TrackFigures::merge_extremes(const TrackFigures& other)
{
    raise_maximum(other.max_speed, other.max_speed_index, max_speed, max_speed_index);
    raise_maximum(other.lift_max_speed, other.lift_max_speed_index, lift_max_speed,
                  lift_max_speed_index);
    raise_maximum(other.slope_max_speed, other.slope_max_speed_index, slope_max_speed,
                  slope_max_speed_index);
    merge_altitudes(other);
    raise_maximum(other.max_lift_angle, other.max_lift_angle_index, max_lift_angle,
                  max_lift_angle_index);
    raise_maximum(other.max_slope_angle, other.max_slope_angle_index, max_slope_angle,
                  max_slope_angle_index);
    if (lowers_minimum(other.min_speed, min_speed))
        min_speed = other.min_speed;
}

// A stretch without heights holds no altitude to keep: the other's stand, below sea level too.
void TrackFigures::merge_altitudes(const TrackFigures& other)
{
    if (other.altitude_points == 0)
        return;
    if (altitude_points == 0) {
        max_altitude = other.max_altitude;
        max_altitude_index = other.max_altitude_index;
        min_altitude = other.min_altitude;
        min_altitude_index = other.min_altitude_index;
        return;
    }
    raise_maximum(other.max_altitude, other.max_altitude_index, max_altitude, max_altitude_index);
    if (lowers_minimum(other.min_altitude, min_altitude)) {
        min_altitude = other.min_altitude;
        min_altitude_index = other.min_altitude_index;
    }
}

double TrackFigures::speed_average() const
{
    return average(speed_sum, speed_points);
}
double TrackFigures::lift_speed_average() const
{
    return average(lift_speed_sum, lift_speed_points);
}
double TrackFigures::slope_speed_average() const
{
    return average(slope_speed_sum, slope_speed_points);
}
// The angle averages divide by the lift and slope point counts, while the speed averages use
// counts of their own.
double TrackFigures::lift_angle_average() const
{
    return average(lift_angle_sum, lift_points);
}
double TrackFigures::slope_angle_average() const
{
    return average(slope_angle_sum, slope_points);
}
