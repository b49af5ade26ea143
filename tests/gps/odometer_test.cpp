// The distance of what a receiver moved, as every figure of a track counts it: rest judged by
// where the receiver is, so that the jitter of a receiver at rest adds nothing while movement,
// however slow or whatever the receiver says of its speed, keeps its length.

#include "gps/geo/odometer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "gps/geo/geodesy.h"
#include "gps/geo/recording_policy.h"

namespace {

constexpr double latitude = 46.0;

// A fix `north` metres north and `east` metres east of 46 N 7 E at `up` metres, at the given
// second, reporting `speed` (none when negative) with the given hdop.
gps::Point fix_at(double north, double east, double up, double seconds, double speed, double hdop)
{
    gps::Point p;
    p.latitude = latitude + north / gps::metres_per_degree_latitude;
    p.longitude = 7.0 + east / (gps::metres_per_degree_longitude *
                                std::cos(latitude * gps::radians_per_degree));
    p.altitude = up;
    p.time.set_date(2020, 3, 18);
    const int whole = static_cast<int>(seconds);
    p.time.set_time(whole / 3600, whole / 60 % 60, seconds - whole / 60 * 60);
    p.satellites = 7;
    p.hdop = hdop;
    p.speed = speed < 0.0 ? 0.0 : speed;
    p.speed_unknown = speed < 0.0;
    return p;
}

double walk_total(const std::vector<gps::Point>& fixes)
{
    gps::Odometer odometer;
    double metres = 0.0;
    for (const gps::Point& fix : fixes)
        metres += odometer.advance(fix);
    return metres;
}

// A receiver that stands, moves straight at a steady pace, and stands again, one fix a second.
struct Day {
    double speed = 1.0; // m/s along the way
    double hdop = 1.0;
    double jitter = 0.0; // metres each way, north and east, of every standing fix
    bool speed_given = true;
    double length = 400.0; // metres along the way
    double rise = 0.0;     // metres up over the way
    int stand = 600;       // seconds at each end

    double reported(double value) const { return speed_given ? value : -1.0; }

    std::vector<gps::Point> fixes() const
    {
        std::vector<gps::Point> out;
        double second = 0.0;
        const double across = std::sqrt(length * length - rise * rise);
        const auto standing = [&](double north, double up) {
            for (int i = 0; i < stand; ++i, ++second) {
                // A fixed sequence of offsets, so that the day is the same each time.
                const double n = jitter * std::cos(second * 2.3);
                const double e = jitter * std::sin(second * 1.7);
                out.push_back(fix_at(north + n, e, up, second, reported(0.0), hdop));
            }
        };
        standing(0.0, 1000.0);
        const int seconds = static_cast<int>(std::lround(length / speed));
        for (int i = 1; i <= seconds; ++i, ++second) {
            const double part = static_cast<double>(i) / seconds;
            out.push_back(fix_at(across * part, 0.0, 1000.0 + rise * part, second,
                                 reported(across / seconds), hdop));
        }
        standing(across, 1000.0 + rise);
        return out;
    }

    std::string name() const
    {
        return std::to_string(speed) + " m/s, hdop " + std::to_string(hdop) + ", jitter " +
               std::to_string(jitter) + (speed_given ? ", speed given" : ", speed left out");
    }
};

// The metres by which the count may miss a day's way: the noise of two fixes that the last
// stretch of slow movement stays within, and the jitter of the standing fixes at each end.
double tolerance(const Day& day)
{
    return 2.0 * gps::metres_per_hdop * std::max(day.hdop, 1.0) + 4.0 * day.jitter * std::sqrt(2.0);
}

} // namespace

// One step between two fixes: at rest within the noise of their positions, 5 m for each unit
// of each one's hdop (an hdop under 1, or none, counting as 1), it adds nothing; a step that
// reports movement, however slow, or one beyond the noise keeps its length. A fix whose speed
// the receiver left out is not at rest for that alone: its step is judged by its place.
TEST(Odometer, AStepAtRestWithinTheNoiseAddsNothing)
{
    const struct {
        const char* what;
        double from_speed; // none when negative
        double to_speed;
        double metres;
        double hdop;
        bool at_rest;
    } cases[] = {
        {"jitter on a table", 0.0, 0.0, 6.0, 1.0, true},
        {"jitter from a receiver that gives no hdop", 0.0, 0.0, 6.0, 0.0, true},
        {"jitter of a good receiver", 0.0, 0.0, 9.5, 0.6, true},
        {"just below the rest speed", 0.41, 0.41, 0.4, 1.0, true},
        {"beyond the noise", 0.0, 0.0, 10.5, 1.0, false},
        {"within a poorer receiver's noise", 0.0, 0.0, 19.0, 2.0, true},
        {"onto rest from a walk", 2.0, 0.0, 2.0, 1.0, false},
        {"away from rest", 0.0, 1.0, 1.0, 1.0, false},
        {"a slow lift", 0.5, 0.5, 0.5, 1.0, false},
        {"at the rest speed", 0.4166666, 0.4166666, 0.4, 1.0, false},
        {"jitter without a speed", -1.0, -1.0, 6.0, 1.0, true},
        {"a walk without a speed, within the noise", -1.0, -1.0, 1.4, 1.0, true},
        {"a drive without a speed", -1.0, -1.0, 11.0, 1.0, false},
        {"onto a speed left out from a walk", 2.0, -1.0, 2.0, 1.0, false},
    };
    for (const auto& c : cases) {
        gps::Odometer odometer;
        EXPECT_EQ(odometer.advance(fix_at(0.0, 0.0, 300.0, 1.0, c.from_speed, c.hdop)), 0.0);
        EXPECT_NEAR(odometer.advance(fix_at(c.metres, 0.0, 300.0, 2.0, c.to_speed, c.hdop)),
                    c.at_rest ? 0.0 : c.metres, 1e-6)
            << c.what;
    }
}

// Standing ten minutes (with or without the jitter of a receiver at rest), moving 400 m at
// every pace from 0.1 to 3 m/s, and standing again: the stands add nothing and the way counts
// its length, within the noise of its fixes, at hdop 1, 2 and 5, whether the receiver gives its
// speed or leaves it out.
TEST(Odometer, RestAddsNothingAndMovementAtEveryPaceKeepsItsLength)
{
    for (const double speed : {0.1, 0.2, 0.3, 0.4, 0.5, 1.0, 2.0, 3.0})
        for (const double hdop : {1.0, 2.0, 5.0})
            for (const double jitter : {0.0, 3.0})
                for (const bool given : {true, false}) {
                    Day day;
                    day.speed = speed;
                    day.hdop = hdop;
                    day.jitter = jitter;
                    day.speed_given = given;
                    const std::vector<gps::Point> fixes = day.fixes();
                    const std::vector<gps::Point> stand(fixes.begin(), fixes.begin() + day.stand);
                    EXPECT_EQ(walk_total(stand), 0.0) << day.name();
                    EXPECT_NEAR(walk_total(fixes), day.length, tolerance(day)) << day.name();
                }
}

// The hour on a table: speed 0 (or none), the positions within 3 m each way; nothing added.
TEST(Odometer, AnHourAtRestAddsNothing)
{
    for (const double hdop : {1.0, 2.0, 5.0})
        for (const bool given : {true, false}) {
            Day day;
            day.hdop = hdop;
            day.jitter = 3.0;
            day.speed_given = given;
            day.stand = 3600;
            const std::vector<gps::Point> fixes = day.fixes();
            EXPECT_EQ(walk_total({fixes.begin(), fixes.begin() + day.stand}), 0.0) << day.name();
        }
}

// A steep climb at 1.2 km/h, 400 m up over 1,200 m walked, and a slow lift of 0.3 m/s rising
// 100 m over 600 m: what was climbed counts, in three dimensions.
TEST(Odometer, ASlowClimbAndASlowLiftKeepWhatWasClimbed)
{
    const struct {
        const char* what;
        double speed;
        double length;
        double rise;
    } ways[] = {
        {"a climb at 1.2 km/h", 1.2 / 3.6, 1200.0, 400.0},
        {"a slow lift", 0.3, 600.0, 100.0},
    };
    for (const auto& way : ways)
        for (const double hdop : {1.0, 2.0, 5.0})
            for (const bool given : {true, false}) {
                Day day;
                day.speed = way.speed;
                day.length = way.length;
                day.rise = way.rise;
                day.hdop = hdop;
                day.speed_given = given;
                EXPECT_NEAR(walk_total(day.fixes()), way.length, tolerance(day))
                    << way.what << ", " << day.name();
            }
}

// A walk that begins inside a track, led in from the last fix before it where the odometer
// settles, counts every step after it as the walk from the track's start does.
TEST(Odometer, AWalkFromWhereItSettlesCountsAsOneFromTheStart)
{
    for (const double speed : {0.3, 1.0})
        for (const bool given : {true, false}) {
            Day day;
            day.speed = speed;
            day.jitter = 3.0;
            day.speed_given = given;
            day.length = 150.0;
            day.stand = 120;
            const std::vector<gps::Point> fixes = day.fixes();
            std::vector<double> from_start;
            gps::Odometer whole;
            for (const gps::Point& fix : fixes)
                from_start.push_back(whole.advance(fix));
            for (std::size_t first = 1; first < fixes.size(); first += 7) {
                std::size_t settled = first;
                while (settled > 0 && !gps::Odometer::settles(fixes[settled - 1], fixes[settled]))
                    --settled;
                gps::Odometer odometer;
                odometer.restart(fixes[settled]);
                for (std::size_t i = settled + 1; i < fixes.size(); ++i) {
                    const double metres = odometer.advance(fixes[i]);
                    if (i > first) {
                        ASSERT_EQ(metres, from_start[i]) << day.name() << " from " << first;
                    }
                }
            }
        }
}
