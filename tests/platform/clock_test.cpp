/*
 * Tests the platform clock. The real clock gives a monotonic millisecond count, a 32-bit tick
 * count taken from its low bits, and a coarse reading. While a FakeClock object lives it replaces
 * all of these, and it moves only through advance or set. When the object is destroyed, the real
 * clock is back in force.
 */
#include "platform/device/clock.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Clock, RealClockIsMonotonicAndTheTickCountIsItsLow32Bits)
{
    ASSERT_FALSE(clock_is_fake());
    const std::uint64_t a = monotonic_ms();
    const std::uint32_t t = tick_count();
    const std::uint64_t b = monotonic_ms();
    EXPECT_LE(a, b);
    EXPECT_EQ(static_cast<std::uint32_t>(a), t - (t - static_cast<std::uint32_t>(a)));
    // The 32-bit distance from a's low bits to t is at most b−a, which places t between the two
    // precise readings.
    EXPECT_LE(static_cast<std::uint32_t>(t - static_cast<std::uint32_t>(a)), b - a);
}

// A timer seen by the coarse reading is due by the precise one too, never early.
TEST(Clock, CoarseReadingIsNeverAheadOfThePreciseOne)
{
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t coarse = coarse_monotonic_ms();
        const std::uint64_t precise = monotonic_ms();
        ASSERT_LE(coarse, precise);
        // The coarse reading may lag the precise one by up to 1000 ms, but never leads it.
        ASSERT_GE(coarse + 1000, precise);
    }
    FakeClock clock(5000);
    EXPECT_EQ(5000u, coarse_monotonic_ms());
}

TEST(Clock, FakeClockMovesOnlyWhenTold)
{
    {
        // Starting 16 below 2^32 makes advance(0x20) cross the 32-bit wrap: 0xFFFFFFF0 + 0x20 =
        // 0x100000010, whose low 32 bits are 0x10.
        FakeClock clock(0xFFFFFFF0u);
        EXPECT_TRUE(clock_is_fake());
        EXPECT_EQ(0xFFFFFFF0u, monotonic_ms());
        EXPECT_EQ(0xFFFFFFF0u, tick_count());
        clock.advance(0x20);
        EXPECT_EQ(0x100000010u, monotonic_ms());
        EXPECT_EQ(0x10u, tick_count()); // the 32-bit count wrapped
        // Signed 32-bit differences stay right across the wrap.
        EXPECT_EQ(0x20, static_cast<std::int32_t>(tick_count() - 0xFFFFFFF0u));
        clock.set(0x100000000u); // earlier than now: the clock never goes back
        EXPECT_EQ(0x100000010u, clock.now());
        clock.set(0x200000000u);
        EXPECT_EQ(0x200000000u, monotonic_ms());
    }
    EXPECT_FALSE(clock_is_fake());
}

TEST(Clock, WaitReturnsAtOnceWhenTheConditionHoldsOrTheDeadlinePassed)
{
    FakeClock clock(5000);
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(mutex);
    // A predicate that already holds returns true at once, even with a deadline far ahead.
    EXPECT_TRUE(wait_until_ms(cv, lock, 1'000'000, [] { return true; }));
    // A deadline equal to the fake now counts as passed, so the wait returns false without the
    // clock moving.
    EXPECT_FALSE(wait_until_ms(cv, lock, 5000, [] { return false; }));
}

TEST(Clock, RealWaitEndsAtItsDeadline)
{
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(mutex);
    const std::uint64_t start = monotonic_ms();
    EXPECT_FALSE(wait_until_ms(cv, lock, start + 20, [] { return false; }));
    EXPECT_GE(monotonic_ms(), start + 20);
}

} // namespace
