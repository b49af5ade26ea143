/*
 * Checks the flat-earth geodesy helpers: offsets and distances between points, distance to a
 * segment, point equality, and the validity and plausibility checks a new fix must pass against
 * earlier fixes. at() builds bare positions, and fix() builds points that pass is_valid_fix, timed
 * by seconds after a fixed noon so that their differences are the time between fixes. Most tests
 * set a value just inside a limit and then just past it, so the expected result flips at the edge.
 */
#include "gps/geo/geodesy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Only position and altitude are set; every other field keeps Point's defaults.
gps::Point at(double latitude, double longitude, double altitude = 0.0)
{
    gps::Point p;
    p.latitude = latitude;
    p.longitude = longitude;
    p.altitude = altitude;
    return p;
}

// A fix that passes is_valid_fix, at the given second of 2020-03-18 12:00.
gps::Point fix(double latitude, double longitude, double seconds, double speed = 0.0)
{
    // Altitude 300 gives the fix a height; 6 satellites and hdop 1.0 sit well inside the limits
    // that ValidFix probes at 3 and 8.0.
    gps::Point p = at(latitude, longitude, 300.0);
    p.time.set_date(2020, 3, 18);
    p.time.set_time(12, 0, seconds);
    p.satellites = 6;
    p.hdop = 1.0;
    p.speed = speed;
    return p;
}

// The largest latitude north of the equator whose north offset is at most `metres`.
double latitude_for_metres(double metres)
{
    // The division may round up, so the product can overshoot by one ulp; stepping toward zero
    // until it fits keeps the offset at or below `metres`, which lets PlausibleFix test exactly
    // 100 m without rounding past the limit.
    double latitude = metres / gps::metres_per_degree_latitude;
    while (latitude * gps::metres_per_degree_latitude > metres)
        latitude = std::nextafter(latitude, 0.0);
    return latitude;
}

TEST(Offset, OneDegreeOfLatitude)
{
    // The equal altitudes add nothing, so this is one degree of latitude in metres; going south in
    // 393 gives the same amount as a negative north offset.
    EXPECT_DOUBLE_EQ(gps::distance(at(47, 8, 100), at(48, 8, 100), true), 110946.25761481377);
    const gps::Vector3 v = gps::offset_between(at(48, 8), at(47, 8), false);
    EXPECT_DOUBLE_EQ(v.north, -110946.25761481377);
    EXPECT_DOUBLE_EQ(v.east, 0.0);
}

TEST(Offset, LongitudeTakesTheShortWayAcrossTheDateLine)
{
    const struct {
        double from;
        double to;
        double degrees;
    } cases[] = {
        {179.5, -179.5, 1.0}, {-179.5, 179.5, -1.0}, {10.0, 20.0, 10.0},
        {0.0, 190.0, -170.0}, {0.0, 720.5, 0.5},     {0.0, -540.0, -180.0},
    };
    // Longitudes wrap to the short way: 179.5 to -179.5 is +1°, 720.5 reduces to +0.5°, 190
    // becomes -170°, and a half turn of -540° comes out as -180°.
    for (const auto& c : cases) {
        const gps::Vector3 v = gps::offset_between(at(0, c.from), at(0, c.to), false);
        EXPECT_NEAR(v.east, c.degrees * gps::metres_per_degree_longitude, 1e-6)
            << c.from << " -> " << c.to;
    }
    // One degree of longitude at the equator, reached across the date line rather than the long
    // way round.
    EXPECT_NEAR(gps::distance(at(0, 179.5), at(0, -179.5), false), 111319.49, 0.01);
}

TEST(Offset, EastUsesTheLatitudeNearerAPole)
{
    // Of 10° and -60°, the latitude at -60° is nearer a pole, and cos 60° = 0.5 halves the metres
    // in one degree east; swapping the ends in 421 gives the same east offset.
    const gps::Vector3 v = gps::offset_between(at(10, 5), at(-60, 6), false);
    EXPECT_NEAR(v.east, gps::metres_per_degree_longitude * 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(v.north, -70 * gps::metres_per_degree_latitude);
    const gps::Vector3 w = gps::offset_between(at(-60, 5), at(10, 6), false);
    EXPECT_NEAR(w.east, gps::metres_per_degree_longitude * 0.5, 1e-6);
}

TEST(Offset, LatitudesAreClampedAndAltitudeIsOptional)
{
    // Latitude 95 is clamped to 90, so the north offset is one degree; with altitude on, up is 40
    // - 10 = 30 m, and with it off (431) up is 0.
    const gps::Vector3 v = gps::offset_between(at(89, 0, 10), at(95, 0, 40), true);
    EXPECT_DOUBLE_EQ(v.north, gps::metres_per_degree_latitude);
    EXPECT_NEAR(v.east, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(v.up, 30.0);
    EXPECT_DOUBLE_EQ(gps::offset_between(at(0, 0, 10), at(0, 0, 40), false).up, 0.0);
    EXPECT_DOUBLE_EQ(gps::distance(at(0, 0, 10), at(0, 0, 40), true), 30.0);
}

TEST(DistanceToSegment, NearestOfEndsOrFoot)
{
    const gps::Point a = at(0, -1);
    const gps::Point b = at(0, 1);
    // The foot of the perpendicular falls between a and b here, so the distance is the north
    // offset alone.
    EXPECT_DOUBLE_EQ(gps::distance_to_segment(at(0.001, 0), a, b, false),
                     0.001 * gps::metres_per_degree_latitude);
    // The foot of the perpendicular lies beyond b, or before a.
    EXPECT_DOUBLE_EQ(gps::distance_to_segment(at(0, 3), a, b, false),
                     gps::distance(at(0, 3), b, false));
    EXPECT_DOUBLE_EQ(gps::distance_to_segment(at(0.5, -2), a, b, false),
                     gps::distance(at(0.5, -2), a, false));
    // A segment of no length is its point.
    EXPECT_DOUBLE_EQ(gps::distance_to_segment(at(1, 0), a, a, false),
                     gps::distance(at(1, 0), a, false));
}

TEST(PointsEqual, OnlyPositionAndAltitudeCount)
{
    // Time and speed differ yet the points compare equal; the 1 mm rise of altitude in 456 is
    // enough to make them differ.
    gps::Point a = fix(41.5, -93.7, 1.0, 3.0);
    gps::Point b = fix(41.5, -93.7, 9.0, 7.0);
    EXPECT_TRUE(gps::points_equal(a, b));
    b.altitude += 0.001;
    EXPECT_FALSE(gps::points_equal(a, b));
}

TEST(ValidFix, Limits)
{
    const struct {
        const char* what;
        void (*change)(gps::Point&);
        bool valid;
    } cases[] = {
        {"at the limits", [](gps::Point&) {}, true},
        {"hdop 8.01", [](gps::Point& p) { p.hdop = 8.01; }, false},
        {"speed 100.01", [](gps::Point& p) { p.speed = 100.01; }, false},
        {"2 satellites", [](gps::Point& p) { p.satellites = 2; }, false},
        {"a count the receiver left out",
         [](gps::Point& p) {
             p.satellites = 0;
             p.satellites_unknown = true;
         },
         true},
        {"a count left out, 2 satellites used in the last GSA",
         [](gps::Point& p) {
             p.satellites = 2;
             p.satellites_unknown = true;
         },
         true},
        {"empty point", [](gps::Point& p) { p.latitude = p.longitude = p.altitude = 0; }, false},
        {"only altitude", [](gps::Point& p) { p.latitude = p.longitude = 0; }, true},
        {"latitude NaN",
         [](gps::Point& p) { p.latitude = std::numeric_limits<double>::quiet_NaN(); }, false},
        {"longitude inf",
         [](gps::Point& p) { p.longitude = std::numeric_limits<double>::infinity(); }, false},
        {"altitude -inf",
         [](gps::Point& p) { p.altitude = -std::numeric_limits<double>::infinity(); }, false},
        {"speed NaN", [](gps::Point& p) { p.speed = std::numeric_limits<double>::quiet_NaN(); },
         false},
        {"course NaN", [](gps::Point& p) { p.course = std::numeric_limits<double>::quiet_NaN(); },
         false},
        {"hdop NaN", [](gps::Point& p) { p.hdop = std::numeric_limits<double>::quiet_NaN(); },
         false},
    };
    for (const auto& c : cases) {
        // The base sits exactly on the limits (speed 100, 3 satellites, hdop 8.0), so each case
        // moves one field just past a limit, or marks the satellite count unknown, which lets 0 or
        // 2 pass.
        gps::Point p = fix(41.5, -93.7, 0.0, 100.0);
        p.satellites = 3;
        p.hdop = 8.0;
        c.change(p);
        EXPECT_EQ(gps::is_valid_fix(p), c.valid) << c.what;
    }
}

TEST(PlausibleFix, DistanceSpeedAndClimbPerSecond)
{
    // Per second, a 100 m step, a speed change of 15 m/s and a climb of 50 m are accepted; 100.1
    // m, 15.01 m/s and 50.1 m are refused.
    const gps::Point previous = fix(0, 10, 0.0);
    gps::Point next = fix(latitude_for_metres(100.0), 10, 1.0);
    EXPECT_NEAR(gps::distance(previous, next, true), 100.0, 1e-9);
    EXPECT_TRUE(gps::is_plausible_fix(next, previous));
    next.latitude = 100.1 / gps::metres_per_degree_latitude;
    EXPECT_FALSE(gps::is_plausible_fix(next, previous));

    gps::Point faster = fix(0, 10, 1.0, 15.0);
    EXPECT_TRUE(gps::is_plausible_fix(faster, previous));
    faster.speed = 15.01;
    EXPECT_FALSE(gps::is_plausible_fix(faster, previous));

    gps::Point higher = fix(0, 10, 1.0);
    higher.altitude = previous.altitude + 50.0;
    EXPECT_TRUE(gps::is_plausible_fix(higher, previous));
    higher.altitude = previous.altitude + 50.1;
    EXPECT_FALSE(gps::is_plausible_fix(higher, previous));
}

// A speed the receiver left out is none: no change of speed is measured to or from it.
TEST(PlausibleFix, ASpeedLeftOutChangesNoSpeed)
{
    gps::Point fast = fix(0, 10, 0.0, 30.0);
    gps::Point unknown = fix(0, 10, 1.0);
    unknown.speed_unknown = true;
    EXPECT_TRUE(gps::is_plausible_fix(unknown, fast));
    unknown.time = fast.time;
    fast.time.set_time(12, 0, 1.0);
    EXPECT_TRUE(gps::is_plausible_fix(fast, unknown));
    // A speed left at its default 0 is a real speed: falling from 30 to 0 m/s in 1 s exceeds the
    // 15 m/s change allowed.
    EXPECT_FALSE(gps::is_plausible_fix(fix(0, 10, 1.0), fix(0, 10, 0.0, 30.0))) << "0 is a speed";
}

// A 2D fix leaves its altitude at 0: no height, so neither the climb nor the distance counts
// one between it and a fix that has a height.
TEST(PlausibleFix, HeightsCountOnlyBetweenFixesThatBothHaveOne)
{
    // An altitude of 0 without altitude_given counts as no height, so the 2500 m jump to `high` is
    // not taken as a climb.
    gps::Point flat = fix(0, 10, 0.0);
    flat.altitude = 0.0;
    gps::Point high = fix(0, 10, 1.0);
    high.altitude = 2500.0;
    EXPECT_TRUE(gps::is_plausible_fix(high, flat));
    EXPECT_TRUE(gps::is_plausible_fix(flat, fix(0, 10, -1.0)));
    high.latitude = 100.1 / gps::metres_per_degree_latitude;
    EXPECT_FALSE(gps::is_plausible_fix(high, flat)) << "the horizontal step still counts";
}

// A 3D fix at 0.0 m (the receiver said so) is a height, so a spike after it is refused; and
// 2D fixes between do not turn the height check off: it is made against the last fix with one.
TEST(PlausibleFix, TheHeightIsCheckedAgainstTheLastFixThatHadOne)
{
    const auto at_height = [](double seconds, double altitude) {
        gps::Point p = fix(0, 10, seconds);
        p.altitude = altitude;
        return p;
    };
    gps::Point coast = at_height(1.0, 0.0);
    // altitude_given makes 0.0 a height, so a 3000 m climb in one second is refused while 20 m
    // passes.
    coast.altitude_given = true;
    EXPECT_FALSE(gps::is_plausible_fix(at_height(2.0, 3000.0), coast));
    EXPECT_TRUE(gps::is_plausible_fix(at_height(2.0, 20.0), coast));

    const gps::Point before = at_height(1.0, 100.0);
    const gps::Point flat = at_height(2.0, 0.0);
    EXPECT_TRUE(gps::is_plausible_fix(at_height(3.0, 3000.0), flat)) << "nothing to check";
    // The third argument is the last fix with a height; it lies 2 s back, so 50 m/s allows 100 m:
    // 190 is 90 m above it and passes, 210 is 110 m and is refused.
    EXPECT_FALSE(gps::is_plausible_fix(at_height(3.0, 3000.0), flat, before));
    EXPECT_TRUE(gps::is_plausible_fix(at_height(3.0, 190.0), flat, before)) << "50 m a second";
    EXPECT_FALSE(gps::is_plausible_fix(at_height(3.0, 210.0), flat, before));
}

TEST(PlausibleFix, TurnsAtSpeed)
{
    const struct {
        double speed;
        double seconds;
        double from;
        double to;
        bool plausible;
    } cases[] = {
        {6.0, 1.0, 0.0, 1.6, false}, {5.0, 1.0, 0.0, 1.6, true}, // slow: turns are free
        {6.0, 2.0, 0.0, 1.6, true}, // two seconds apart: turns are free
        {6.0, 1.0, 0.0, 1.5, true},  {6.0, 1.0, 6.2, 0.1, true}, // across north: a turn of 0.18 rad
        {6.0, 1.0, 0.1, 6.2, true},  {6.0, 1.0, 0.1, 0.1 + 4 * std::numbers::pi, true},
        {6.0, 1.0, 4.0, 0.5, false}, // 3.5 rad one way is 2.78 rad the other
    };
    // At 6 m/s and 1 s apart a turn of 1.5 rad passes and 1.6 rad does not; at 5 m/s or 2 s apart
    // any turn passes. Courses wrap, so 6.2 to 0.1 is about 0.18 rad, adding 4π changes nothing,
    // and 4.0 to 0.5 is the 2.78 rad turn, still over the limit.
    for (const auto& c : cases) {
        gps::Point previous = fix(0, 10, 0.0, c.speed);
        previous.course = c.from;
        gps::Point next = fix(0, 10, c.seconds, c.speed);
        next.course = c.to;
        EXPECT_EQ(gps::is_plausible_fix(next, previous), c.plausible)
            << c.from << " -> " << c.to << " at " << c.speed << " m/s in " << c.seconds << " s";
    }
}

TEST(PlausibleFix, TimeOrderAndValidity)
{
    // With no time between the fixes, an older fix, any move (even 1e-9°) and any speed change
    // (2.0 to 2.1) are refused; only the same place and speed pass.
    const gps::Point previous = fix(0, 10, 5.0, 2.0);
    EXPECT_FALSE(gps::is_plausible_fix(fix(0, 10, 4.0, 2.0), previous)); // older
    EXPECT_TRUE(gps::is_plausible_fix(fix(0, 10, 5.0, 2.0), previous));  // same place and speed
    EXPECT_FALSE(gps::is_plausible_fix(fix(1e-9, 10, 5.0, 2.0), previous));
    EXPECT_FALSE(gps::is_plausible_fix(fix(0, 10, 5.0, 2.1), previous));

    // An invalid previous fix checks nothing: an older fix 10° away passes. An invalid next fix
    // (hdop 9.0) is refused whatever came before.
    gps::Point invalid_previous = previous;
    invalid_previous.satellites = 0;
    EXPECT_TRUE(gps::is_plausible_fix(fix(10, 10, 4.0), invalid_previous));
    gps::Point invalid_next = fix(0, 10, 6.0);
    invalid_next.hdop = 9.0;
    EXPECT_FALSE(gps::is_plausible_fix(invalid_next, previous));
}

} // namespace
