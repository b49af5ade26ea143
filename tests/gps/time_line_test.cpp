// The receiver's time line on its own: where a line begins, what it holds back, and how the
// first line stands to a fix recorded before it. The device's monotonic clock is a fake one
// that moves a second before each fix.

#include "gps/geo/time_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "gps/geo/geodesy.h"
#include "platform/device/clock.h"
#include "tests/support/utc_time.h"
#include "tests/support/walk_fix.h"

namespace {

using Join = gps::TimeLine::Join;

// The walk's fix of second i: 2 m/s east along 46 N at 500 m.
gps::Point walk(int i)
{
    return test_support::walk_east(test_support::utc(2026, 12, 17, 8), i);
}

gps::Point north_by(gps::Point point, double metres)
{
    point.latitude += metres / gps::metres_per_degree_latitude;
    return point;
}

gps::Point at_height(gps::Point point, double altitude)
{
    point.altitude = altitude;
    return point;
}

// What one take gave: the seconds of its fixes and how they join.
struct Took {
    std::vector<int> seconds;
    Join join = Join::continues;
    bool operator==(const Took&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Took& took)
{
    out << "{";
    for (int second : took.seconds)
        out << " " << second;
    return out << " } join " << static_cast<int>(took.join);
}

class TimeLineTest : public testing::Test {
protected:
    Took take(const gps::Point& fix)
    {
        clock_.advance(1000);
        const gps::TimeLine::Taken taken = line_.take(fix);
        Took took{{}, taken.join};
        for (const gps::Point& point : taken.fixes)
            took.seconds.push_back(
                static_cast<int>(std::lround(point.time.diff_seconds(walk(0).time))));
        return took;
    }

    platform::FakeClock clock_{100000};
    gps::TimeLine line_;
};

TEST_F(TimeLineTest, ALineBeginsOnlyWhenConsecutiveFixesAgree)
{
    EXPECT_EQ(take(walk(0)), Took{});
    EXPECT_EQ(take(walk(1)), Took{});
    EXPECT_EQ(take(walk(2)), (Took{{0, 1, 2}, Join::continues}));
    EXPECT_EQ(take(walk(3)), (Took{{3}, Join::continues}));
}

// A first fix far off in place, or one without a height before fixes with one: only the far
// one is lost.
TEST_F(TimeLineTest, AFirstFixFarOffCostsItselfAndAMissingHeightCostsNothing)
{
    EXPECT_EQ(take(north_by(walk(0), 10000.0)), Took{});
    EXPECT_EQ(take(at_height(walk(1), 0.0)), Took{});
    EXPECT_EQ(take(at_height(walk(2), 0.0)), Took{});
    EXPECT_EQ(take(at_height(walk(3), 2500.0)), (Took{{1, 2, 3}, Join::continues}));
    EXPECT_EQ(take(at_height(walk(4), 2500.0)), (Took{{4}, Join::continues}));
}

// Within a line, a fix far off in place is held as a time off the line is: dropped when the
// next one continues the line, a new line once agreeing ones follow it.
TEST_F(TimeLineTest, AnImplausibleFixIsHeldAndAgreeingOnesMoveTheLine)
{
    for (int i = 0; i < 3; ++i)
        take(walk(i));
    EXPECT_EQ(take(north_by(walk(3), 5000.0)), Took{});
    EXPECT_EQ(take(walk(4)), (Took{{4}, Join::continues}));
    EXPECT_EQ(take(north_by(walk(5), 5000.0)), Took{});
    EXPECT_EQ(take(north_by(walk(6), 5000.0)), Took{});
    EXPECT_EQ(take(north_by(walk(7), 5000.0)), (Took{{5, 6, 7}, Join::moves}));
    EXPECT_EQ(take(north_by(walk(8), 5000.0)), (Took{{8}, Join::continues}));
}

// After a restart the line goes on from the fix recorded last: the next fix continues it at
// once, and a line that begins behind it says so.
TEST_F(TimeLineTest, TheLineContinuesFromTheFixRecordedLast)
{
    line_.continue_from(walk(9));
    EXPECT_EQ(take(walk(9)), Took{}) << "the recorded epoch again";
    EXPECT_EQ(take(walk(10)), (Took{{10}, Join::continues}));

    gps::TimeLine behind;
    behind.continue_from(walk(100));
    const gps::Point ahead = walk(100 + 20 * 3600);
    EXPECT_TRUE(behind.take(ahead).fixes.empty()) << "a spike ahead of the recorded fix";
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(behind.take(walk(i)).fixes.empty());
    const gps::TimeLine::Taken taken = behind.take(walk(2));
    EXPECT_EQ(taken.fixes.size(), 3u);
    EXPECT_EQ(taken.join, Join::behind_recorded);
}

} // namespace
