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

gps::Point later_by(gps::Point point, double seconds)
{
    point.time = DateTime::from_ticks(
        point.time.ticks() + static_cast<std::uint64_t>(seconds * DateTime::ticks_per_second));
    return point;
}

using ClockDate = gps::TimeLine::ClockDate;

class TimeLineTest : public testing::Test {
protected:
    Took take(const gps::Point& fix, ClockDate date = ClockDate::same_day,
              std::uint64_t step_ms = 1000)
    {
        clock_.advance(step_ms);
        const gps::TimeLine::Taken taken = line_.take(fix, date);
        Took took{{}, taken.join};
        for (const gps::Point& point : taken.fixes)
            took.seconds.push_back(
                static_cast<int>(std::lround(point.time.diff_seconds(walk(0).time))));
        return took;
    }

    platform::FakeClock clock_{100000};
    gps::TimeLine line_;
};

TEST_F(TimeLineTest, ALineBeginsWhenAFewFixesAgree)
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

gps::Point at_sea_level(int i)
{
    gps::Point point = at_height(walk(i), 0.0);
    point.altitude_given = true;
    return point;
}

// A spike of 3,000 m is held when it follows a fix without a height (a 2D fix) or one at 0.0 m
// (a coastal walk, the receiver's height), and the true fixes after it go on; while the first
// line begins, a 2D fix does not let the spike into the run before it either.
TEST_F(TimeLineTest, AHeightSpikeAfterA2DFixOrOneAtSeaLevelIsHeld)
{
    const struct {
        const char* what;
        gps::Point (*fix)(int);
    } cases[] = {
        {"after a 2D fix", [](int i) { return i == 3 ? at_height(walk(i), 0.0) : walk(i); }},
        {"after a fix at sea level", at_sea_level},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        line_ = gps::TimeLine();
        for (int i = 0; i < 3; ++i)
            take(c.fix(i));
        EXPECT_EQ(take(c.fix(3)), (Took{{3}, Join::continues}));
        EXPECT_EQ(take(at_height(walk(4), 3000.0)), Took{});
        EXPECT_EQ(take(c.fix(5)), (Took{{5}, Join::continues}));
        EXPECT_EQ(take(c.fix(6)), (Took{{6}, Join::continues}));
    }

    line_ = gps::TimeLine();
    EXPECT_EQ(take(walk(0)), Took{});
    EXPECT_EQ(take(at_height(walk(1), 0.0)), Took{});
    EXPECT_EQ(take(at_height(walk(2), 3000.0)), Took{});
    EXPECT_EQ(take(walk(3)), (Took{{0, 1, 3}, Join::continues}));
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

// From the start every other fix is off, 10 km away: the receiver's every other second, or a
// second receiver's fix half a second after each true one. The true fixes begin the line and
// every one of them is taken; the far ones are held and dropped.
TEST_F(TimeLineTest, ALineBeginsFromFixesThatAgreeAmongTheLastFew)
{
    const struct {
        const char* what;
        // The true fix of epoch i and the far one after it.
        gps::Point (*true_fix)(int);
        gps::Point (*far_fix)(int);
        std::uint64_t step_ms;
    } cases[] = {
        {"every other second", [](int i) { return walk(2 * i); },
         [](int i) { return north_by(walk(2 * i + 1), 10000.0); }, 1000},
        {"a second receiver half a second after", [](int i) { return walk(i); },
         [](int i) { return north_by(later_by(walk(i), 0.5), 10000.0); }, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        line_ = gps::TimeLine();
        std::vector<int> taken;
        std::vector<int> expected;
        for (int i = 0; i < 150; ++i) {
            expected.push_back(std::lround(c.true_fix(i).time.diff_seconds(walk(0).time)));
            for (const gps::Point& fix : {c.true_fix(i), c.far_fix(i)}) {
                const Took took = take(fix, ClockDate::same_day, c.step_ms);
                EXPECT_EQ(took.join, Join::continues);
                taken.insert(taken.end(), took.seconds.begin(), took.seconds.end());
            }
        }
        EXPECT_EQ(taken, expected);
    }
}

// Fixes dated another day than the device's clock shows take a minute of agreeing ones to
// begin a line: three of them ahead of true fixes are dropped and the true ones begin it; from
// a receiver that stays on that day, the line begins after a minute, with all of them.
TEST_F(TimeLineTest, FixesOfAnotherDayThanTheClocksTakeAMinuteToBeginALine)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(take(later_by(walk(i), 20 * 3600.0), ClockDate::other_day), Took{});
    EXPECT_EQ(take(walk(3)), Took{});
    EXPECT_EQ(take(walk(4)), Took{});
    EXPECT_EQ(take(walk(5)), (Took{{3, 4, 5}, Join::continues}));

    line_ = gps::TimeLine();
    const int minute = static_cast<int>(gps::TimeLine::other_day_moving_fixes);
    for (int i = 0; i < minute - 1; ++i)
        EXPECT_EQ(take(walk(i), ClockDate::other_day), Took{});
    EXPECT_EQ(take(walk(minute - 1), ClockDate::other_day).seconds.size(),
              static_cast<std::size_t>(minute));
    EXPECT_EQ(take(walk(minute), ClockDate::other_day), (Took{{minute}, Join::continues}));
}

// After a restart the line goes on from the fix recorded last: the next fix continues it at
// once, the receiver's last seconds sent again (within a minute) are dropped, and a line that
// begins further behind it says so.
TEST_F(TimeLineTest, TheLineContinuesFromTheFixRecordedLast)
{
    line_.continue_from(walk(9));
    EXPECT_EQ(take(walk(9)), Took{}) << "the recorded epoch again";
    EXPECT_EQ(take(walk(10)), (Took{{10}, Join::continues}));

    gps::TimeLine overlap;
    overlap.continue_from(walk(100));
    for (int i = 40; i <= 100; ++i)
        EXPECT_TRUE(overlap.take(walk(i)).fixes.empty()) << i;
    const gps::TimeLine::Taken next = overlap.take(walk(101));
    ASSERT_EQ(next.fixes.size(), 1u);
    EXPECT_EQ(next.join, Join::continues);

    gps::TimeLine behind;
    behind.continue_from(walk(100));
    const gps::Point ahead = walk(100 + 20 * 3600);
    EXPECT_TRUE(behind.take(ahead).fixes.empty()) << "a spike ahead of the recorded fix";
    for (int i = 37; i < 39; ++i)
        EXPECT_TRUE(behind.take(walk(i)).fixes.empty());
    const gps::TimeLine::Taken taken = behind.take(walk(39));
    EXPECT_EQ(taken.fixes.size(), 3u);
    EXPECT_EQ(taken.join, Join::behind_recorded);
}

} // namespace
