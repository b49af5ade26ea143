/*
 * Checks Stopwatch, TickCounter and the os time functions. It first uses a FakeClock whose
 * millisecond time the test sets and advances, then the real clock. Stopwatch reports seconds as a
 * double, while TickCounter and os::tick_count report 32-bit milliseconds.
 */
#include "base/time/stopwatch.h"

#include "base/os/time.h"
#include "base/time/tick_counter.h"
#include "platform/device/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// 2^32 ms, where a 32-bit millisecond count returns to zero.
constexpr std::uint64_t wrap = std::uint64_t{1} << 32;

TEST(Stopwatch, ElapsedAndLapOnTheReplacedClock)
{
    platform::FakeClock clock(5000);
    Stopwatch watch;
    EXPECT_EQ(watch.elapsed(), 0.0);
    clock.advance(1500);
    // The fake clock counts milliseconds: 1500 advanced reads as 1.5 s.
    EXPECT_DOUBLE_EQ(watch.elapsed(), 1.5);
    clock.advance(250);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 1.75); // elapsed does not restart
    EXPECT_DOUBLE_EQ(watch.lap(), 1.75);
    EXPECT_EQ(watch.lap(), 0.0); // a second lap right after is close to 0
    clock.advance(20);
    EXPECT_DOUBLE_EQ(watch.lap(), 0.02);
}

TEST(Stopwatch, IntervalsAcrossTheTickCountsWrapReadTrue)
{
    // Starts 1000 ms before the wrap. After advancing 3000 the clock is at 2^32 + 2000, so the
    // 32-bit count reads 2000 while both intervals stay 3000 ms.
    platform::FakeClock clock(wrap - 1000);
    Stopwatch watch;
    TickCounter counter;
    EXPECT_EQ(counter.count(), static_cast<std::uint32_t>(wrap - 1000));
    clock.advance(3000); // the 32-bit tick count wrapped meanwhile
    EXPECT_DOUBLE_EQ(watch.elapsed(), 3.0);
    EXPECT_EQ(counter.lap(), 3000u);
    EXPECT_EQ(counter.count(), 2000u);
    EXPECT_EQ(os::tick_count(), 2000u);
    clock.advance(60ull * 24 * 3600 * 1000); // sixty days: more than one wrap
    // Sixty days is 5,184,000,000 ms, above 2^32 = 4,294,967,296. The lap since construction is
    // still exact: 3 s plus 5,184,000 s.
    EXPECT_DOUBLE_EQ(watch.lap(), 3.0 + 60.0 * 24 * 3600);
}

TEST(Stopwatch, TheRealClockMovesForward)
{
    Stopwatch watch;
    TickCounter counter;
    const double at_start = os::seconds_since_start();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    // 14 ms rather than 15 leaves room for rounding; the 5 s bound only guards against wild
    // values.
    EXPECT_GE(watch.elapsed(), 0.014);
    EXPECT_LT(watch.elapsed(), 5.0);
    EXPECT_GE(counter.lap(), 14u);
    EXPECT_GT(os::seconds_since_start(), at_start);
}

} // namespace
