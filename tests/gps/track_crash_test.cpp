// A recording process killed at random moments: reopening must give back a prefix of what it
// appended (nothing torn, nothing invented), with levels that pass the check or are rebuilt to.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gps/track/track.h"
#include "gps/track/track_point_record.h"
#include "track_test_support.h"

namespace {

using gps::Track;

// The i-th fix of the recording: a wandering line with steps of a few metres and climbs, one
// second apart.
gps::Point recorded_fix(std::int32_t i)
{
    gps::Point point =
        track_test::fix(7.0 + 0.003 * std::cos(i / 300.0) + 2e-5 * i,
                        46.0 + 0.002 * std::sin(i / 500.0) + 1e-5 * std::sin(i / 7.0),
                        1500.0 + 100.0 * std::sin(i / 1000.0));
    point.speed = 3.0 + std::sin(i / 50.0);
    point.course = std::fmod(i * 0.01, 6.28);
    point.time.set_ticks(128166000000000000ULL + static_cast<std::uint64_t>(i) * 10000000ULL);
    return point;
}

// Runs in the child until it is killed: resumes the track, repairs it as the recorder does,
// appends as fast as it can and flushes now and then. After its first flush it writes a byte to
// `recording`, so the parent kills it while it appends, however slowly it started.
[[noreturn]] void record_until_killed(const std::u16string& base, int recording)
{
    Track track(base);
    if (!track.check_levels()) {
        track.rebuild_levels();
    }
    bool told = false;
    for (std::int32_t i = track.get_count(0);; ++i) {
        track.append(recorded_fix(i), i % 5000 == 0);
        if (i % 97 == 0) {
            track.flush();
            if (!told) {
                told = write(recording, "r", 1) == 1;
            }
        }
    }
}

TEST(TrackCrash, KilledRecorderLeavesAPrefixAndRepairableLevels)
{
    test_support::ScratchFolder folder;
    const std::u16string base = folder.wide("track");
    std::mt19937 random(20070212);
    std::int32_t previous_count = 0;
    int grew = 0;
    for (int run = 0; run < 30; ++run) {
        int recording[2];
        ASSERT_EQ(pipe(recording), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(recording[0]);
            record_until_killed(base, recording[1]);
        }
        close(recording[1]);
        char started = 0;
        const bool heard = read(recording[0], &started, 1) == 1;
        close(recording[0]);
        // The moment of the kill within the appending is left to chance.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(heard) << "run " << run << ": the recorder ended before its first flush";

        Track track(base);
        const std::int32_t count = track.get_count(0);
        ASSERT_GE(count, previous_count) << "run " << run << ": points were lost";
        grew += count > previous_count ? 1 : 0;
        std::vector<std::uint8_t> stored(static_cast<std::size_t>(count) * 32 + 1);
        ASSERT_EQ(track.read_records(0, 0, count, stored.data()), count);
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint8_t expected[32];
            TrackPointRecord::from_point(recorded_fix(i)).encode(expected);
            ASSERT_EQ(std::memcmp(stored.data() + i * 32, expected, 32), 0)
                << "run " << run << " point " << i;
        }
        if (!track.check_levels()) {
            ASSERT_TRUE(track.rebuild_levels());
            ASSERT_TRUE(track.check_levels()) << "run " << run;
        }
        previous_count = count;
    }
    EXPECT_GE(grew, 5);
    EXPECT_GT(previous_count, 1000);
}

} // namespace
