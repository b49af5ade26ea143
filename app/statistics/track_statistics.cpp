#include "app/statistics/track_statistics.h"

#include <algorithm>
#include <cmath>

#include "gps/geo/geodesy.h"
#include "gps/geo/recording_policy.h"

namespace {

// The slope of a step: dh over the 3-D step length is the sine of its angle, taken in single
// precision like the receiver's own numbers; the arc sine itself is taken in double precision.
// Rounding (of the altitudes or the distance) may push the quotient just past 1.
double step_angle(double dh, double d)
{
    const double sine = std::clamp(static_cast<double>(static_cast<float>(dh / d)), -1.0, 1.0);
    return static_cast<float>(std::asin(sine));
}

// A speed the receiver gave counts in the sum and in the number of speeds it is averaged over;
// one it left out counts in neither.
void add_speed(const gps::Point& point, double& sum, std::int32_t& count)
{
    if (!point.has_speed())
        return;
    sum += point.speed;
    ++count;
}

} // namespace

void TrackStatistics::clear()
{
    *this = TrackStatistics();
}

void TrackStatistics::lead_in(const gps::Point& point, bool joined)
{
    double metres = 0.0;
    if (window.empty() || !joined || gps::is_disconnection(window.back(), point))
        odometer_.restart(point);
    else
        metres = odometer_.advance(point);
    enter_window(point, metres);
    led_in_ = true;
}

void TrackStatistics::add_point(const gps::Point& point, std::int32_t index, bool joined)
{
    update_extremes(point, index);
    ++points;
    add_speed(point, speed_sum, speed_points);
    if (follows_gap(point, joined)) {
        // After a lead-in, the stretch before ends on this point and ended its runs there.
        if (!led_in_)
            end_runs();
        led_in_ = false;
        odometer_.restart(point);
        restart_window(point);
        return;
    }
    if (led_in_) {
        // The step onto the first point belongs to the stretch before, which ends on it.
        led_in_ = false;
        enter_window(point, odometer_.advance(point));
        return;
    }
    window.push_back(point);
    angles.push_back(0.0);
    if (window.size() < 2) {
        odometer_.restart(point);
        return;
    }

    const gps::Point& previous = window[window.size() - 2];
    const Step step = measure_step(point, previous, odometer_.advance(point));
    total_distance += step.d;
    total_time += std::max(step.dt, 0.0);
    if (step.dt < 0.0 || step.dt > step_gap) {
        end_runs();
        return;
    }
    prune_window(point);
    if (step.dt <= 0.0)
        return;
    if (gps::is_at_rest(point) || step.d < moving_threshold) {
        stopped_time += step.dt;
        end_runs();
        return;
    }
    add_moving_step(point, index, step);
}

void TrackStatistics::update_extremes(const gps::Point& point, std::int32_t index)
{
    // A speed left out is 0 here, which no extreme takes.
    const double speed = point.has_speed() ? point.speed : 0.0;
    if (points == 0) {
        max_speed = min_speed = speed;
        max_altitude = min_altitude = point.altitude;
        max_speed_index = max_altitude_index = min_altitude_index = index;
        altitude_points = point.has_altitude() ? 1 : 0;
        return;
    }
    raise_maximum(speed, index, max_speed, max_speed_index);
    if (lowers_minimum(speed, min_speed))
        min_speed = speed;
    if (!point.has_altitude())
        return;
    ++altitude_points;
    if (max_altitude == 0.0 || point.altitude > max_altitude) {
        max_altitude = point.altitude;
        max_altitude_index = index;
    }
    if (lowers_minimum(point.altitude, min_altitude)) {
        min_altitude = point.altitude;
        min_altitude_index = index;
    }
}

TrackStatistics::Step TrackStatistics::measure_step(const gps::Point& point,
                                                    const gps::Point& previous, double metres)
{
    Step step;
    step.heights = gps::heights_count(previous, point);
    step.d = metres;
    if (step.heights) {
        step.dh = point.altitude - previous.altitude;
        if (step.d != 0.0)
            angles.back() = step_angle(step.dh, step.d);
    } else {
        angles.back() = no_angle;
    }
    step.dt = point.time.diff_seconds(previous.time);
    return step;
}

bool TrackStatistics::follows_gap(const gps::Point& point, bool joined) const
{
    return !window.empty() && (!joined || gps::is_disconnection(window.back(), point));
}

void TrackStatistics::restart_window(const gps::Point& point)
{
    window.clear();
    angles.clear();
    window.push_back(point);
    angles.push_back(0.0);
}

// The window as add_point leaves it, without a figure.
void TrackStatistics::enter_window(const gps::Point& point, double metres)
{
    window.push_back(point);
    angles.push_back(0.0);
    if (window.size() < 2)
        return;
    const Step step = measure_step(point, window[window.size() - 2], metres);
    if (step.dt >= 0.0 && step.dt <= step_gap)
        prune_window(point);
}

void TrackStatistics::prune_window(const gps::Point& point)
{
    for (std::size_t position = window.size() - 1; position-- > 0;) {
        const double age = point.time.diff_seconds(window[position].time);
        if (age < 0.0 || age > window_span) {
            window.erase(position);
            angles.erase(position);
        }
    }
}

void TrackStatistics::add_moving_step(const gps::Point& point, std::int32_t index, const Step& step)
{
    moving_time += step.dt;
    if (step.dh > 0.0) {
        climb += step.dh;
    } else {
        descent -= step.dh;
    }
    switch (leg_of(point, step)) {
    case Leg::lift:
        add_lift_step(point, index, step);
        break;
    case Leg::slope:
        add_slope_step(point, index, step);
        break;
    case Leg::untold:
        break;
    }
}

// A step without heights cannot tell up from down: it goes on with the lift or slope run in
// progress, and is judged by the heights before it only when none is. Without heights to judge
// by it is neither: a receiver that gives no heights rides no lift and skis no slope.
TrackStatistics::Leg TrackStatistics::leg_of(const gps::Point& point, const Step& step) const
{
    if (!step.heights) {
        if (lift_run > 0.0)
            return Leg::lift;
        if (slope_run > 0.0)
            return Leg::slope;
        if (!heights_tell(point))
            return Leg::untold;
    }
    return is_lift(point) ? Leg::lift : Leg::slope;
}

// The point and a window point before it have heights.
bool TrackStatistics::heights_tell(const gps::Point& point) const
{
    if (!point.has_altitude())
        return false;
    for (std::size_t i = 0; i + 1 < window.size(); ++i)
        if (window[i].has_altitude())
            return true;
    return false;
}

// Going up: above the oldest point of the window, with more rises than falls in between, among
// the points that have a height.
bool TrackStatistics::is_lift(const gps::Point& point) const
{
    int rises = 0;
    int falls = 0;
    const gps::Point* oldest = nullptr;
    const gps::Point* before = nullptr;
    for (std::size_t i = 0; i < window.size(); ++i) {
        const gps::Point& here = window[i];
        if (!here.has_altitude())
            continue;
        if (before != nullptr) {
            rises += here.altitude > before->altitude ? 1 : 0;
            falls += here.altitude < before->altitude ? 1 : 0;
        } else {
            oldest = &here;
        }
        before = &here;
    }
    return oldest != nullptr && point.has_altitude() && point.altitude > oldest->altitude &&
           rises > falls;
}

// The weighted mean of the oldest angles of the window, the newer of them weighing more; a step
// without heights has no angle and weighs nothing.
double TrackStatistics::mean_angle() const
{
    const std::size_t m = std::min<std::size_t>(angles.size(), mean_angle_depth);
    double sum = 0.0;
    double weights = 0.0;
    for (std::size_t k = 1; k <= m; ++k) {
        if (std::isnan(angles[k - 1]))
            continue;
        sum += static_cast<double>(k) * angles[k - 1];
        weights += static_cast<double>(k);
    }
    return weights == 0.0 ? 0.0 : sum / weights;
}

void TrackStatistics::add_lift_step(const gps::Point& point, std::int32_t index, const Step& step)
{
    ++lift_points;
    lift_time += step.dt;
    lift_distance += step.d;
    add_speed(point, lift_speed_sum, lift_speed_points);
    if (point.has_speed())
        raise_maximum(point.speed, index, lift_max_speed, lift_max_speed_index);
    lift_run += step.d;
    if (!lift_run_ended)
        opening_lift_run += step.d;
    end_slope_run();
    longest_lift_run = std::max(longest_lift_run, lift_run);
    const double angle = std::max(mean_angle(), 0.0);
    lift_angle_sum += angle;
    raise_maximum(angle, index, max_lift_angle, max_lift_angle_index);
}

void TrackStatistics::add_slope_step(const gps::Point& point, std::int32_t index, const Step& step)
{
    ++slope_points;
    slope_time += step.dt;
    slope_distance += step.d;
    add_speed(point, slope_speed_sum, slope_speed_points);
    if (point.has_speed())
        raise_maximum(point.speed, index, slope_max_speed, slope_max_speed_index);
    slope_run += step.d;
    if (!slope_run_ended)
        opening_slope_run += step.d;
    end_lift_run();
    longest_slope_run = std::max(longest_slope_run, slope_run);
    const double angle = std::max(-mean_angle(), 0.0);
    slope_angle_sum += angle;
    raise_maximum(angle, index, max_slope_angle, max_slope_angle_index);
}

void TrackStatistics::merge(const TrackStatistics& other)
{
    if (other.points == 0)
        return;
    if (points == 0) {
        *this = other;
        return;
    }
    TrackFigures::merge(other);
    for (std::size_t i = 0; i < other.window.size(); ++i) {
        window.push_back(other.window[i]);
        angles.push_back(other.angles[i]);
    }
}
