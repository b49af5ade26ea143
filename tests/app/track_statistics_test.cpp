#include "app/statistics/track_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "gps/geo/geodesy.h"
#include "tests/support/utc_time.h"

namespace {

// Builds a track point by point, northward from a fixed start, one step at a time.
class TrackBuilder {
public:
    TrackBuilder()
    {
        start_ = test_support::utc(2009, 1, 5, 9);
        current_.latitude = 46.0;
        current_.longitude = 7.0;
        current_.altitude = 1000.0;
        current_.satellites = 8;
        current_.hdop = 1.0;
        current_.time = start_;
    }

    // The next point, `north` metres further north and dh higher, dt seconds later.
    const gps::Point& step(double north, double dh, double dt, double speed)
    {
        seconds_ += dt;
        current_.latitude += north / gps::metres_per_degree_latitude;
        current_.altitude += dh;
        current_.speed = speed;
        current_.time = DateTime::from_ticks(
            start_.ticks() +
            static_cast<std::uint64_t>(std::llround(seconds_ * DateTime::ticks_per_second)));
        points_.push_back(current_);
        return points_.back();
    }

    // The first point (or any point standing still): dt after the last one, same place.
    const gps::Point& stay(double dt, double speed) { return step(0.0, 0.0, dt, speed); }

    void set_altitude(double altitude) { current_.altitude = altitude; }

    const std::vector<gps::Point>& points() const { return points_; }

private:
    DateTime start_;
    gps::Point current_;
    double seconds_ = 0.0;
    std::vector<gps::Point> points_;
};

TrackStatistics statistics_of(const std::vector<gps::Point>& points, std::size_t first,
                              std::size_t last)
{
    TrackStatistics statistics;
    for (std::size_t i = first; i <= last; ++i) {
        statistics.add_point(points[i], static_cast<std::int32_t>(i));
    }
    return statistics;
}

TrackStatistics statistics_of(const std::vector<gps::Point>& points)
{
    return statistics_of(points, 0, points.size() - 1);
}

// The angle the engine keeps for a step: the arc sine, in double precision, of the
// single-precision quotient, kept in single precision.
double kept_angle(double dh, double d)
{
    return static_cast<float>(std::asin(static_cast<double>(static_cast<float>(dh / d))));
}

// The weighted mean of the five oldest of ten window angles when the newest `fresh` of them
// hold `angle` and the older ones 0.
double window_mean(int fresh, double angle)
{
    double sum = 0.0;
    for (int k = 1; k <= 5; ++k)
        sum += (k - 1 >= 10 - fresh) ? k * angle : 0.0;
    return sum / 15.0;
}

TEST(TrackStatistics, ClearedRecordIsEmpty)
{
    TrackBuilder track;
    TrackStatistics statistics = statistics_of({track.stay(0.0, 2.0), track.step(3, 1, 1, 3)});
    statistics.clear();
    EXPECT_EQ(statistics.points, 0);
    EXPECT_EQ(statistics.total_distance, 0.0);
    EXPECT_TRUE(statistics.window.empty());
    EXPECT_TRUE(statistics.angles.empty());
    EXPECT_EQ(statistics.speed_average(), 0.0);
    EXPECT_EQ(statistics.lift_angle_average(), 0.0);
}

TEST(TrackStatistics, OnePointSetsOnlyTheExtremesAndSums)
{
    TrackBuilder track;
    const TrackStatistics s = statistics_of({track.stay(0.0, 2.5)});
    EXPECT_EQ(s.points, 1);
    EXPECT_EQ(s.speed_sum, 2.5);
    EXPECT_EQ(s.max_speed, 2.5);
    EXPECT_EQ(s.min_speed, 2.5);
    EXPECT_EQ(s.max_altitude, 1000.0);
    EXPECT_EQ(s.min_altitude, 1000.0);
    EXPECT_EQ(s.total_time, 0.0);
    EXPECT_EQ(s.total_distance, 0.0);
    EXPECT_EQ(s.lift_points + s.slope_points, 0);
    EXPECT_EQ(s.window.size(), 1u);
}

TEST(TrackStatistics, ExtremesTakeASpeedAndAHeightOfZeroAsNone)
{
    TrackBuilder track;
    track.stay(0.0, 0.0);
    track.step(3, 2, 1, 3.0);
    track.step(0, -5, 1, 0.0);
    track.set_altitude(0.0); // no altitude from the receiver
    track.step(1, 0, 1, 2.0);
    track.set_altitude(990.0);
    track.step(1, 0, 1, 4.0);
    const TrackStatistics s = statistics_of(track.points());
    EXPECT_EQ(s.max_speed, 4.0);
    EXPECT_EQ(s.max_speed_index, 4);
    // A 0 between speeds neither is the lowest nor makes the next speed the lowest.
    EXPECT_EQ(s.min_speed, 2.0);
    EXPECT_EQ(s.max_altitude, 1002.0);
    EXPECT_EQ(s.max_altitude_index, 1);
    EXPECT_EQ(s.min_altitude, 990.0);
    EXPECT_EQ(s.min_altitude_index, 4);
}

// A step over 10 s or without time is not classified; one that the day's distance leaves out
// (over a minute, back in time, or onto a gap that the marks tell) counts in no figure at all.
TEST(TrackStatistics, StepsOutsideTheGapOrWithoutTimeAreNotClassified)
{
    struct Case {
        const char* name;
        double dt;
        bool joined;
        double expected_time;
        bool counts_distance;
    };
    const Case cases[] = {{"15 s gap", 15.0, true, 15.0, true},
                          {"same time", 0.0, true, 0.0, true},
                          {"time going back", -3.0, true, 0.0, false},
                          {"61 s gap", 61.0, true, 0.0, false},
                          {"a gap the marks tell", 2.0, false, 0.0, false}};
    for (const Case& c : cases) {
        TrackBuilder track;
        track.stay(0.0, 3.0);
        for (int i = 0; i < 5; ++i)
            track.step(3.0, 1.0, 1.0, 3.0); // a lift run
        TrackStatistics s = statistics_of(track.points());
        ASSERT_GT(s.lift_run, 0.0) << c.name;
        const double run = s.lift_run;
        const double distance = s.total_distance;
        const gps::Point& next = track.step(3.0, 1.0, c.dt, 3.0);
        s.add_point(next, 6, c.joined);
        const double d = c.counts_distance ? gps::distance(next, track.points()[5], true) : 0.0;
        EXPECT_NEAR(s.total_distance, distance + d, 1e-9) << c.name;
        EXPECT_NEAR(s.total_time, 5.0 + c.expected_time, 1e-9) << c.name;
        EXPECT_EQ(s.lift_points, 5) << c.name;
        EXPECT_EQ(s.moving_time, 5.0) << c.name;
        EXPECT_EQ(s.stopped_time, 0.0) << c.name;
        EXPECT_NEAR(s.longest_lift_run, run, 1e-9) << c.name;
        if (c.dt != 0.0) {
            EXPECT_EQ(s.lift_run, 0.0) << c.name;
        } else {
            EXPECT_EQ(s.lift_run, run) << c.name;
        }
    }
}

TEST(TrackStatistics, SlowPointEndsTheRunAsStoppedTime)
{
    TrackBuilder track;
    track.stay(0.0, 3.0);
    track.step(3.0, 1.0, 1.0, 3.0);
    track.step(3.0, 1.0, 1.0, 3.0);
    track.step(0.3, 0.0, 2.0, 0.3);
    const TrackStatistics s = statistics_of(track.points());
    EXPECT_EQ(s.lift_points, 2);
    EXPECT_EQ(s.stopped_time, 2.0);
    EXPECT_EQ(s.moving_time, 2.0);
    EXPECT_EQ(s.lift_run, 0.0);
    EXPECT_NEAR(s.longest_lift_run, 2 * std::sqrt(10.0), 1e-6);
}

TEST(TrackStatistics, ShortStepsAtSpeedAreNotMoving)
{
    TrackBuilder track;
    track.stay(0.0, 3.0);
    track.step(0.3, 0.0, 1.0, 3.0); // the receiver reports speed but the point hardly moved
    const TrackStatistics s = statistics_of(track.points());
    EXPECT_EQ(s.stopped_time, 1.0);
    EXPECT_EQ(s.moving_time, 0.0);
}

TEST(TrackStatistics, SteadyClimbIsOneLiftRunAtItsTrueAngle)
{
    TrackBuilder track;
    track.stay(0.0, 3.0);
    for (int i = 1; i < 20; ++i)
        track.step(3.0, 1.0, 1.0, 3.0);
    const TrackStatistics s = statistics_of(track.points());
    const double d = std::sqrt(10.0);
    const double angle = kept_angle(1.0, d);

    EXPECT_EQ(s.lift_points, 19);
    EXPECT_EQ(s.slope_points, 0);
    EXPECT_NEAR(s.lift_distance, 19 * d, 1e-6);
    EXPECT_NEAR(s.lift_run, s.lift_distance, 1e-9);
    EXPECT_NEAR(s.longest_lift_run, s.lift_distance, 1e-9);
    EXPECT_NEAR(s.climb, 19.0, 1e-9);
    EXPECT_EQ(s.descent, 0.0);
    EXPECT_EQ(s.lift_max_speed, 3.0);
    EXPECT_EQ(s.lift_max_speed_index, 1);
    // The first point's angle (0) weighs in until it leaves the window at point 10; from then on
    // the mean of equal angles is that angle, not a fraction of it.
    EXPECT_NEAR(s.max_lift_angle, angle, 1e-6);
    EXPECT_EQ(s.max_lift_angle_index, 10);
    double expected_sum = 0.0;
    for (int i = 1; i < 20; ++i) {
        const int m = std::min(i + 1, 5);
        const double weights = m * (m + 1) / 2.0;
        expected_sum += i >= 10 ? angle : angle * (weights - 1.0) / weights;
    }
    EXPECT_NEAR(s.lift_angle_sum, expected_sum, 1e-5);
    EXPECT_EQ(s.window.size(), 10u);
}

TEST(TrackStatistics, StraightSlopesShowTheirTrueAngle)
{
    // Steps of 10 m along the slope; a vertical step gives a quotient of exactly 1.
    for (const double degrees :
         {1.0, 5.0, 18.4, 26.6, 30.0, 45.0, 60.0, 80.0, 90.0, -8.6, -30.0, -45.0, -90.0}) {
        SCOPED_TRACE(degrees);
        const double radians = degrees * std::numbers::pi / 180.0;
        TrackBuilder track;
        track.stay(0.0, 3.0);
        track.step(10.0 * std::cos(radians), 10.0 * std::sin(radians), 1.0, 3.0);
        const TrackStatistics s = statistics_of(track.points());
        EXPECT_NEAR(s.angles.back(), radians, 1e-6);
    }
}

TEST(TrackStatistics, StepAngleIsTheDoubleArcSineOfTheSinglePrecisionQuotient)
{
    // A single-precision arc sine differs in the last bit for about one quotient in ten.
    for (int centimetres = 1; centimetres <= 2000; ++centimetres) {
        TrackBuilder track;
        track.stay(0.0, 3.0);
        const gps::Point& last = track.step(3.0, centimetres * 0.01, 1.0, 3.0);
        const TrackStatistics s = statistics_of(track.points());
        const double d = gps::distance(last, track.points()[0], true);
        ASSERT_EQ(s.angles.back(), kept_angle(last.altitude - track.points()[0].altitude, d))
            << centimetres;
    }
}

TEST(TrackStatistics, LongestSlopeRunSurvivesAShorterOneAfterAStop)
{
    TrackBuilder track;
    track.stay(0.0, 5.0);
    for (int i = 0; i < 15; ++i)
        track.step(10.0, 0.0, 1.0, 10.0); // 150 m
    for (int i = 0; i < 3; ++i)
        track.stay(1.0, 0.1);
    for (int i = 0; i < 12; ++i)
        track.step(10.0, 0.0, 1.0, 10.0); // 120 m
    const TrackStatistics s = statistics_of(track.points());
    EXPECT_EQ(s.slope_points, 27);
    EXPECT_NEAR(s.longest_slope_run, 150.0, 1e-6);
    EXPECT_NEAR(s.slope_run, 120.0, 1e-6);
    EXPECT_NEAR(s.slope_distance, 270.0, 1e-6);
}

// A point without a height (2D, altitude 0) gives its step no climb and no angle, and its length
// along the ground.
TEST(TrackStatistics, ZeroAltitudeGivesAFlatStep)
{
    for (const bool zero_first : {true, false}) {
        TrackBuilder track;
        if (zero_first)
            track.set_altitude(0.0);
        track.stay(0.0, 3.0);
        track.set_altitude(zero_first ? 1000.0 : 0.0);
        track.step(3.0, 0.0, 1.0, 3.0);
        const TrackStatistics s = statistics_of(track.points());
        EXPECT_TRUE(std::isnan(s.angles.back()));
        EXPECT_EQ(s.climb, 0.0);
        EXPECT_EQ(s.descent, 0.0);
        EXPECT_NEAR(s.total_distance, 3.0, 1e-6);
    }
}

TEST(TrackStatistics, OldPointsLeaveTheWindow)
{
    TrackBuilder track;
    track.stay(0.0, 3.0);
    for (int i = 0; i < 3; ++i)
        track.step(3.0, 0.0, 4.0, 3.0);
    const TrackStatistics s = statistics_of(track.points());
    // At 12 s the first point (12 s old) is gone; 8 s and 4 s old points stay.
    EXPECT_EQ(s.window.size(), 3u);
    EXPECT_EQ(s.angles.size(), 3u);
    EXPECT_TRUE(s.window.front().time.equals(track.points()[1].time));
}

// A day on the slopes: rounds of a pause at the bottom, a lift up, a pause at the top and a
// run down, ending with a pause at the bottom. Every point 1 s after the previous one.
struct SkiDay {
    static constexpr int rounds = 3;
    static constexpr int pause = 30;
    static constexpr int lift = 120; // steps of 2.5 m, 0.75 m up, at 2.5 m/s
    static constexpr int slope = 60; // steps of 10 m, 1.5 m down, at 10 m/s
    static constexpr double pause_speed = 0.1;

    SkiDay()
    {
        track.stay(0.0, pause_speed);
        for (int round = 0; round < rounds; ++round) {
            stay(pause - (round == 0 ? 1 : 0));
            first_lift.push_back(track.points().size());
            for (int i = 0; i < lift; ++i)
                track.step(std::sqrt(2.5 * 2.5 - 0.5625), 0.75, 1.0, 2.5);
            stay(pause);
            first_slope.push_back(track.points().size());
            for (int i = 0; i < slope; ++i)
                track.step(std::sqrt(100.0 - 2.25), -1.5, 1.0, 10.0);
        }
        stay(pause);
    }

    void stay(int count)
    {
        for (int i = 0; i < count; ++i)
            track.stay(1.0, pause_speed);
    }

    TrackBuilder track;
    std::vector<std::size_t> first_lift;
    std::vector<std::size_t> first_slope;
};

TEST(TrackStatistics, SkiDayIsSplitIntoLiftsAndSlopes)
{
    const SkiDay day;
    const std::vector<gps::Point>& points = day.track.points();
    const TrackStatistics s = statistics_of(points);
    const int n = static_cast<int>(points.size());
    constexpr int moving_lift = SkiDay::rounds * SkiDay::lift;
    constexpr int moving_slope = SkiDay::rounds * SkiDay::slope;

    EXPECT_EQ(n,
              SkiDay::rounds * (2 * SkiDay::pause + SkiDay::lift + SkiDay::slope) + SkiDay::pause);
    EXPECT_EQ(s.points, n);
    EXPECT_EQ(s.lift_points, moving_lift);
    EXPECT_EQ(s.slope_points, moving_slope);
    EXPECT_NEAR(s.total_time, n - 1, 1e-6);
    EXPECT_NEAR(s.lift_time, moving_lift, 1e-6);
    EXPECT_NEAR(s.slope_time, moving_slope, 1e-6);
    EXPECT_NEAR(s.moving_time, moving_lift + moving_slope, 1e-6);
    EXPECT_NEAR(s.stopped_time, n - 1 - moving_lift - moving_slope, 1e-6);
    EXPECT_NEAR(s.lift_distance, moving_lift * 2.5, 1e-5);
    EXPECT_NEAR(s.slope_distance, moving_slope * 10.0, 1e-5);
    EXPECT_NEAR(s.total_distance, s.lift_distance + s.slope_distance, 1e-6);
    EXPECT_NEAR(s.longest_lift_run, SkiDay::lift * 2.5, 1e-6);
    EXPECT_NEAR(s.longest_slope_run, SkiDay::slope * 10.0, 1e-6);
    EXPECT_NEAR(s.climb, moving_lift * 0.75, 1e-6);
    EXPECT_NEAR(s.descent, moving_slope * 1.5, 1e-6);

    EXPECT_EQ(s.max_speed, 10.0);
    EXPECT_EQ(s.max_speed_index, static_cast<std::int32_t>(day.first_slope[0]));
    EXPECT_EQ(s.min_speed, SkiDay::pause_speed);
    EXPECT_EQ(s.lift_max_speed_index, static_cast<std::int32_t>(day.first_lift[0]));
    EXPECT_EQ(s.slope_max_speed_index, static_cast<std::int32_t>(day.first_slope[0]));
    EXPECT_EQ(s.max_altitude, 1000.0 + SkiDay::lift * 0.75);
    EXPECT_EQ(s.min_altitude, 1000.0);
    EXPECT_EQ(s.min_altitude_index, 0);
    EXPECT_NEAR(s.lift_speed_average(), 2.5, 1e-12);
    EXPECT_NEAR(s.slope_speed_average(), 10.0, 1e-12);

    // Angles: the five oldest of the last ten; the pauses contribute flat steps.
    const double lift_angle = kept_angle(0.75, 2.5);
    const double slope_angle = -kept_angle(-1.5, 10.0);
    EXPECT_NEAR(s.max_lift_angle, lift_angle, 1e-6);
    EXPECT_NEAR(s.max_slope_angle, slope_angle, 1e-6);
    EXPECT_NEAR(s.max_slope_angle, 0.1506, 1e-4); // 8.6 degrees down
    EXPECT_EQ(s.max_lift_angle_index, static_cast<std::int32_t>(day.first_lift[0] + 9));
    EXPECT_EQ(s.max_slope_angle_index, static_cast<std::int32_t>(day.first_slope[0] + 9));
    double lift_sum = 0.0;
    for (int j = 1; j <= SkiDay::lift; ++j)
        lift_sum += window_mean(std::min(j, 10), lift_angle);
    double slope_sum = 0.0;
    for (int j = 1; j <= SkiDay::slope; ++j) {
        slope_sum += window_mean(std::min(j, 10), slope_angle);
    }
    EXPECT_NEAR(s.lift_angle_sum, SkiDay::rounds * lift_sum, 1e-4);
    EXPECT_NEAR(s.slope_angle_sum, SkiDay::rounds * slope_sum, 1e-4);
}

// Five fixes of a receiver that lost its height (2D: altitude 0) in the middle of the last slope,
// or at the end of the last lift: their steps add their ground distance to the leg they are in
// and no climb, so the day's figures stay those of the day without them, within the few
// centimetres a step along the ground is shorter.
TEST(TrackStatistics, FixesWithoutAHeightKeepTheirLegsFigures)
{
    const SkiDay day;
    const TrackStatistics whole = statistics_of(day.track.points());
    const std::size_t last_lift = day.first_lift.back();
    const std::size_t last_slope = day.first_slope.back();
    const struct {
        const char* where;
        std::size_t first;
    } cases[] = {{"the middle of the last slope", last_slope + SkiDay::slope / 2},
                 {"the end of the last lift", last_lift + SkiDay::lift - 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        std::vector<gps::Point> points = day.track.points();
        for (std::size_t i = c.first; i < c.first + 5; ++i)
            points[i].altitude = 0.0;
        const TrackStatistics s = statistics_of(points);
        EXPECT_NEAR(s.lift_distance, whole.lift_distance, 1.0);
        EXPECT_NEAR(s.slope_distance, whole.slope_distance, 1.0);
        EXPECT_NEAR(s.total_distance, whole.total_distance, 1.0);
        EXPECT_EQ(s.lift_points, whole.lift_points);
        EXPECT_EQ(s.slope_points, whole.slope_points);
        EXPECT_NEAR(s.longest_lift_run, whole.longest_lift_run, 1.0);
        EXPECT_NEAR(s.longest_slope_run, whole.longest_slope_run, 1.0);
        // The six steps onto, between and off the 2D fixes climb nothing.
        EXPECT_LE(s.climb, whole.climb);
        EXPECT_GE(s.climb, whole.climb - 6 * 0.75 - 1e-6);
        EXPECT_LE(s.descent, whole.descent);
        EXPECT_GE(s.descent, whole.descent - 6 * 1.5 - 1e-6);
        EXPECT_EQ(s.min_altitude, whole.min_altitude);
        EXPECT_EQ(s.max_altitude, whole.max_altitude);
        EXPECT_NEAR(s.max_lift_angle, whole.max_lift_angle, 1e-6);
        EXPECT_NEAR(s.max_slope_angle, whole.max_slope_angle, 1e-6);
    }
}

TEST(TrackStatistics, SegmentsMergeIntoTheWholeDay)
{
    const SkiDay day;
    const std::vector<gps::Point>& points = day.track.points();
    const TrackStatistics whole = statistics_of(points);

    // Segments meet in the middle of the pauses; the point where two meet is in both.
    std::vector<std::size_t> bounds = {0};
    for (std::size_t first : day.first_lift)
        bounds.push_back(first - SkiDay::pause / 2);
    for (std::size_t first : day.first_slope)
        bounds.push_back(first - SkiDay::pause / 2);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    bounds.push_back(points.size() - 1);
    TrackStatistics merged;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        merged.merge(statistics_of(points, bounds[i], bounds[i + 1]));
    }
    const int shared = static_cast<int>(bounds.size()) - 2;

    EXPECT_EQ(merged.points, whole.points + shared);
    EXPECT_NEAR(merged.speed_sum, whole.speed_sum + shared * SkiDay::pause_speed, 1e-9);
    EXPECT_EQ(merged.lift_points, whole.lift_points);
    EXPECT_EQ(merged.slope_points, whole.slope_points);
    for (auto field :
         {&TrackStatistics::total_time, &TrackStatistics::moving_time,
          &TrackStatistics::stopped_time, &TrackStatistics::lift_time, &TrackStatistics::slope_time,
          &TrackStatistics::total_distance, &TrackStatistics::lift_distance,
          &TrackStatistics::slope_distance, &TrackStatistics::climb, &TrackStatistics::descent,
          &TrackStatistics::lift_speed_sum, &TrackStatistics::slope_speed_sum,
          &TrackStatistics::lift_angle_sum, &TrackStatistics::slope_angle_sum,
          &TrackStatistics::longest_lift_run, &TrackStatistics::longest_slope_run,
          &TrackStatistics::min_speed, &TrackStatistics::min_altitude}) {
        EXPECT_NEAR(merged.*field, whole.*field, 1e-6);
    }
    for (auto field : {&TrackStatistics::max_speed, &TrackStatistics::lift_max_speed,
                       &TrackStatistics::slope_max_speed, &TrackStatistics::max_altitude,
                       &TrackStatistics::max_lift_angle, &TrackStatistics::max_slope_angle}) {
        EXPECT_EQ(merged.*field, whole.*field);
    }
    for (auto field :
         {&TrackStatistics::max_speed_index, &TrackStatistics::lift_max_speed_index,
          &TrackStatistics::slope_max_speed_index, &TrackStatistics::max_altitude_index,
          &TrackStatistics::min_altitude_index, &TrackStatistics::max_lift_angle_index,
          &TrackStatistics::max_slope_angle_index}) {
        EXPECT_EQ(merged.*field, whole.*field);
    }
    EXPECT_EQ(merged.window.size(), 10u);
    EXPECT_TRUE(merged.window.back().time.equals(points.back().time));
}

// Segments that end anywhere, in the middle of a lift or a slope run, at its first point or
// several times within one run: the merge joins the run in progress at each end with the one
// the next segment opens with, as the whole day counts them.
TEST(TrackStatistics, MergedSegmentsJoinTheRunsTheirEndsCut)
{
    const SkiDay day;
    const std::vector<gps::Point>& points = day.track.points();
    const TrackStatistics whole = statistics_of(points);
    const std::size_t last = points.size() - 1;
    const std::vector<std::vector<std::size_t>> splits = {
        {0, day.first_lift[0] + SkiDay::lift / 2, last},
        {0, day.first_slope[1] + SkiDay::slope / 3, last},
        {0, day.first_lift[1], day.first_slope[1], last},
        {0, day.first_lift[0] + 5, day.first_lift[0] + 9, day.first_lift[0] + 30, last},
        {0, day.first_slope[0] + 2, day.first_slope[0] + 3, day.first_slope[0] + 20, last},
    };
    for (const std::vector<std::size_t>& bounds : splits) {
        TrackStatistics merged;
        for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
            merged.merge(statistics_of(points, bounds[i], bounds[i + 1]));
        for (auto field : {&TrackStatistics::longest_lift_run, &TrackStatistics::longest_slope_run,
                           &TrackStatistics::lift_run, &TrackStatistics::slope_run})
            EXPECT_NEAR(merged.*field, whole.*field, 1e-6) << "split at " << bounds[1];
    }
}

TEST(TrackStatistics, MergeWithEmptyRecords)
{
    TrackBuilder track;
    track.stay(0.0, 3.0);
    for (int i = 0; i < 4; ++i)
        track.step(3.0, 1.0, 1.0, 3.0);
    const TrackStatistics part = statistics_of(track.points());

    TrackStatistics empty;
    empty.merge(part);
    EXPECT_EQ(empty.points, part.points);
    EXPECT_EQ(empty.lift_run, part.lift_run);
    EXPECT_EQ(empty.max_lift_angle_index, part.max_lift_angle_index);
    ASSERT_EQ(empty.window.size(), part.window.size());
    for (std::size_t i = 0; i < part.window.size(); ++i) {
        EXPECT_TRUE(empty.window[i].time.equals(part.window[i].time));
        EXPECT_EQ(empty.angles[i], part.angles[i]);
    }

    TrackStatistics unchanged = part;
    unchanged.merge(TrackStatistics());
    EXPECT_EQ(unchanged.points, part.points);
    EXPECT_EQ(unchanged.total_distance, part.total_distance);
    EXPECT_EQ(unchanged.window.size(), part.window.size());
}

TEST(TrackStatistics, MergeAppendsTheOtherWindowKeepingTheNewestTen)
{
    TrackBuilder track;
    track.stay(0.0, 3.0);
    for (int i = 0; i < 13; ++i)
        track.step(3.0, 0.5, 1.0, 3.0);
    TrackStatistics first = statistics_of(track.points(), 0, 7);
    const TrackStatistics second = statistics_of(track.points(), 8, 13);
    first.merge(second);
    ASSERT_EQ(first.window.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(first.window[i].time.equals(track.points()[4 + i].time)) << i;
    }
    EXPECT_EQ(first.angles[9], second.angles[5]);
    EXPECT_EQ(first.angles[0], statistics_of(track.points(), 0, 7).angles[4]);
}

// Without heights a moving step is neither lift nor slope unless the heights before it tell:
// a stretch without them goes on with the run in progress, and one that opens the track, or
// follows a stop, counts only in the totals until points with heights come. The totals are
// those of the same track with heights, along the ground.
TEST(TrackStatistics, StepsThatNoHeightsJudgeAreNeitherLiftNorSlope)
{
    enum Leg { none, up, down };
    const struct {
        const char* name;
        std::vector<Leg> legs; // each of 30 steps at 3 m/s, a stop of 20 s between legs
        std::int32_t lift_points;
        std::int32_t slope_points;
    } cases[] = {
        {"no heights", {none}, 0, 0},
        {"no heights, two legs", {none, none}, 0, 0},
        {"up", {up}, 30, 0},
        {"down, then no heights", {down, none}, 0, 30},
        {"no heights, then up", {none, up}, 30, 0},
        {"up, no heights, down", {up, none, down}, 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackBuilder track;
        TrackBuilder with_heights;
        for (TrackBuilder* t : {&track, &with_heights})
            t->stay(0.0, 0.0);
        for (const Leg leg : c.legs) {
            for (TrackBuilder* t : {&track, &with_heights}) {
                for (int i = 0; i < 20; ++i)
                    t->stay(1.0, 0.0);
                for (int i = 0; i < 30; ++i)
                    t->step(3.0, leg == down ? -1.0 : 1.0, 1.0, 3.0);
            }
        }
        std::vector<gps::Point> points = track.points();
        // A leg without heights: its points and the stop before it have none.
        std::size_t at = 1;
        for (const Leg leg : c.legs) {
            for (std::size_t i = at; i < at + 50; ++i)
                if (leg == none)
                    points[i].altitude = 0.0;
            at += 50;
        }
        const TrackStatistics s = statistics_of(points);
        const TrackStatistics h = statistics_of(with_heights.points());
        EXPECT_EQ(s.lift_points, c.lift_points);
        EXPECT_EQ(s.slope_points, c.slope_points);
        EXPECT_EQ(s.moving_time, h.moving_time);
        EXPECT_EQ(s.total_time, h.total_time);
        EXPECT_NEAR(s.total_distance, h.total_distance, h.total_distance * 0.06);
    }
}

// A stretch without heights holds no altitude: merged with one that has heights, even below
// sea level, the other's extremes stand; the count of points with heights adds up.
TEST(TrackStatistics, MergeTakesTheAltitudesOfTheStretchThatHasThem)
{
    TrackBuilder low;
    low.set_altitude(-420.0);
    low.stay(0.0, 0.0);
    low.step(3.0, -2.0, 1.0, 3.0);
    TrackBuilder flat;
    flat.set_altitude(0.0);
    flat.stay(0.0, 0.0);
    flat.stay(1.0, 0.0);
    for (const bool heightless_first : {true, false}) {
        SCOPED_TRACE(heightless_first ? "without heights first" : "with heights first");
        TrackStatistics a = statistics_of(heightless_first ? flat.points() : low.points());
        const TrackStatistics b = statistics_of(heightless_first ? low.points() : flat.points());
        a.merge(b);
        EXPECT_EQ(a.altitude_points, 2);
        EXPECT_EQ(a.max_altitude, -420.0);
        EXPECT_EQ(a.min_altitude, -422.0);
    }
}

TEST(TrackStatistics, MergeKeepsTheLowerSpeedAndTheLowerHeightWithZeroAsNone)
{
    TrackStatistics a;
    a.points = 1;
    a.min_speed = 2.0;
    a.min_altitude = 0.0;
    TrackStatistics b;
    b.points = 1;
    b.min_speed = 1.5;
    b.min_altitude = 800.0;
    b.min_altitude_index = 17;
    b.altitude_points = 1;
    a.merge(b);
    EXPECT_EQ(a.min_speed, 1.5);
    EXPECT_EQ(a.min_altitude, 800.0);
    EXPECT_EQ(a.min_altitude_index, 17);
    // A stretch with no speed and no height takes the other's; it never clears them.
    TrackStatistics none;
    none.points = 1;
    none.merge(b);
    EXPECT_EQ(none.min_speed, 1.5);
    EXPECT_EQ(none.min_altitude, 800.0);
    b.merge(none);
    EXPECT_EQ(b.min_speed, 1.5);
    EXPECT_EQ(b.min_altitude, 800.0);
    EXPECT_EQ(b.min_altitude_index, 17);
}

} // namespace
