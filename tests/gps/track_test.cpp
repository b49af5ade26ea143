/*
 * Tests for a track kept as ten level files beside one base path: level 0 holds every point as a
 * 32-byte record, and levels 1 to 9 hold 16-byte records of the points that lie at least that
 * level's threshold from the level's previous point, each with its level-0 index and its record in
 * the next finer level. The tests check the byte encodings and coordinate conversions, how points
 * reach each level, and what opening a damaged track does: torn records, zero tails, levels past 2
 * GiB, records that are no fix. They also cover the free-space probe, failed and refused writes,
 * checking and rebuilding the levels, and the dimension of part of a track. TrackTest gives each
 * test a fresh ScratchFolder in which the files are named track.0 to track.9.
 */
#include "gps/track/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "gps/geo/geodesy.h"
#include "gps/track/level_record.h"
#include "gps/track/little_endian.h"
#include "gps/track/stored_coordinates.h"
#include "gps/track/track_point_record.h"
#include "tests/support/scoped_log.h"
#include "track_test_support.h"

namespace {

using gps::Track;
using test_support::ScratchFolder;
using track_test::fix;
using track_test::moved;

// Two hex digits make each byte; a trailing odd digit is ignored because the loop needs i + 1 <
// size.
std::string from_hex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// A point with every stored field set and a fixed calendar time, so its encoding can be compared
// byte for byte.
gps::Point golden_point()
{
    gps::Point point = fix(11.5, 47.25, 1234.5);
    point.speed = 5.5;
    point.satellites = 9;
    point.course = std::numbers::pi;
    point.hdop = 1.25;
    DateTime::Calendar calendar;
    calendar.year = 2007;
    calendar.month = 2;
    calendar.day = 12;
    calendar.hour = 9;
    calendar.minute = 30;
    calendar.second = 5;
    point.time = DateTime::from_calendar(calendar);
    return point;
}

const char* const kGoldenRecord =
    "d8822d08999999213ae201002602000900d4e83b027d0000884ec701804cce60";
const char* const kGoldenLevelRecord = "d8822d08999999210000000000000000";

TEST(TrackPointRecord, GoldenBytes)
{
    std::uint8_t bytes[32];
    TrackPointRecord::from_point(golden_point()).encode(bytes);
    // Encoding must give exactly the golden bytes, and decoding those bytes must give back an
    // equal record.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 32), from_hex(kGoldenRecord));
    const TrackPointRecord record = TrackPointRecord::from_point(golden_point());
    EXPECT_EQ(record.course, 37480660);
    EXPECT_EQ(TrackPointRecord::decode(bytes), record);
}

TEST(TrackPointRecord, ReadsBack)
{
    std::uint8_t bytes[32];
    TrackPointRecord::from_point(golden_point()).encode(bytes);
    const gps::Point point = TrackPointRecord::decode(bytes).to_point();
    const gps::Point original = golden_point();
    // Coordinates may move by one stored unit, altitude, speed and hdop by their 0.01 step;
    // satellites and time come back exactly.
    EXPECT_NEAR(point.longitude, original.longitude, gps::kDegreesPerStoredUnit);
    EXPECT_NEAR(point.latitude, original.latitude, gps::kDegreesPerStoredUnit);
    EXPECT_NEAR(point.altitude, 1234.5, 0.01);
    EXPECT_NEAR(point.speed, 5.5, 0.01);
    EXPECT_EQ(point.satellites, 9);
    EXPECT_NEAR(point.course, std::numbers::pi, 1e-7);
    EXPECT_NEAR(point.hdop, 1.25, 0.01);
    EXPECT_TRUE(point.time.equals(original.time));
}

// A speed the receiver left out is kept as -1, which no speed over the ground is, and reads
// back as none; a given speed, 0 included, reads back as a speed.
TEST(TrackPointRecord, ASpeedLeftOutReadsBackAsNone)
{
    // Speed is stored in hundredths, so 5.5 is 550; an unknown speed and a negative one are both
    // stored as -1 and read back as unknown with speed 0.
    const struct {
        double speed;
        bool unknown;
        std::int32_t stored;
        bool reads_unknown;
    } cases[] = {
        {5.5, false, 550, false}, {0.0, false, 0, false},  {0.0, true, -1, true},
        {5.5, true, -1, true},    {-0.5, false, -1, true},
    };
    for (const auto& c : cases) {
        gps::Point point = golden_point();
        point.speed = c.speed;
        point.speed_unknown = c.unknown;
        std::uint8_t bytes[32];
        TrackPointRecord::from_point(point).encode(bytes);
        const TrackPointRecord record = TrackPointRecord::decode(bytes);
        EXPECT_EQ(record.speed, c.stored) << c.speed << " " << c.unknown;
        const gps::Point back = record.to_point();
        EXPECT_EQ(back.speed_unknown, c.reads_unknown) << c.speed << " " << c.unknown;
        EXPECT_EQ(back.has_speed(), !c.reads_unknown);
        EXPECT_NEAR(back.speed, c.reads_unknown ? 0.0 : c.speed, 0.01);
    }
}

TEST(LevelRecord, GoldenBytesAndBack)
{
    // Fields are longitude, latitude, index and finer; the -2 checks that finer keeps its sign
    // through encode and decode.
    const LevelRecord record{137200344, 563714457, 0x01020304, -2};
    std::uint8_t bytes[16];
    record.encode(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 16),
              from_hex("d8822d089999992104030201feffffff"));
    EXPECT_EQ(LevelRecord::decode(bytes), record);
}

TEST(StoredCoordinates, ConversionsSaturateAndWrap)
{
    struct Case {
        double value;
        std::int32_t expected;
    };
    // Longitudes wrap into one turn before scaling by 2^32/360: 180 and 540 land on -180
    // (INT32_MIN), 190 on -170. The cases show truncation toward zero, e.g. 11.5 gives
    // 137200344.18, stored 137200344, and -11.5 gives -137200344.
    const Case longitudes[] = {
        {-180.0, INT32_MIN},
        {180.0, INT32_MIN},
        {0.0, 0},
        {11.5, 137200344},
        {190.0, -2028179000},
        {-190.0, 2028179000},
        {540.0, INT32_MIN},
        {179.99999999999997, INT32_MAX},
        {std::nan(""), 0},
        {-11.5, -137200344},
    };
    for (const Case& c : longitudes) {
        EXPECT_EQ(gps::longitude_to_stored(c.value), c.expected) << c.value;
    }
    // Latitude uses the same scale but does not wrap: ±90 is ±2^30, and values past the 32-bit
    // range saturate.
    EXPECT_EQ(gps::latitude_to_stored(90.0), 1073741824);
    EXPECT_EQ(gps::latitude_to_stored(-90.0), -1073741824);
    EXPECT_EQ(gps::latitude_to_stored(1e9), INT32_MAX);
    EXPECT_EQ(gps::latitude_to_stored(-1e9), INT32_MIN);

    // The third argument sets the field's width: 4, 3 and 2 give limits of 2^31-1, 2^23-1 and
    // 2^15-1. Values saturate at those limits, NaN becomes 0, and -1.239 at scale 100 truncates to
    // -123.
    EXPECT_EQ(gps::to_stored_field(1e12, 100, 4), INT32_MAX);
    EXPECT_EQ(gps::to_stored_field(-1e12, 100, 4), INT32_MIN);
    EXPECT_EQ(gps::to_stored_field(1e6, 100, 3), (1 << 23) - 1);
    EXPECT_EQ(gps::to_stored_field(-1e6, 100, 3), -(1 << 23));
    EXPECT_EQ(gps::to_stored_field(-1.239, 100, 3), -123);
    EXPECT_EQ(gps::to_stored_field(std::nan(""), 100, 3), 0);
    EXPECT_EQ(gps::to_stored_field(INFINITY, 100, 2), 32767);

    // A saturated field reads back as the field's extreme, not as a wrapped value.
    gps::Point wild = fix(10, 10, -1e9);
    // Altitude saturates at the bottom of its 4-byte field and speed and hdop at the top of their
    // 3-byte fields, so each reads back as that limit times 0.01.
    wild.speed = 1e6;
    wild.hdop = 1e9;
    std::uint8_t bytes[32];
    TrackPointRecord::from_point(wild).encode(bytes);
    const gps::Point back = TrackPointRecord::decode(bytes).to_point();
    EXPECT_NEAR(back.altitude, INT32_MIN * 0.01, 1e-6);
    EXPECT_NEAR(back.speed, ((1 << 23) - 1) * 0.01, 1e-6);
    EXPECT_NEAR(back.hdop, ((1 << 23) - 1) * 0.01, 1e-6);
}

// Each test gets its own scratch folder; base() is the path prefix from which the level files are
// named.
class TrackTest : public ::testing::Test {
protected:
    std::u16string base() const { return folder_.wide("track"); }
    std::string level_name(int n) const { return "track." + std::to_string(n); }

    // The counts of all ten levels.
    static std::vector<std::int32_t> counts(const Track& track)
    {
        std::vector<std::int32_t> result;
        for (int n = 0; n < Track::kLevels; ++n) {
            result.push_back(track.get_count(n));
        }
        return result;
    }

    ScratchFolder folder_;
};

TEST_F(TrackTest, NewTrackMakesTenEmptyFiles)
{
    Track track(base());
    EXPECT_TRUE(track.is_open());
    for (int n = 0; n < Track::kLevels; ++n) {
        EXPECT_TRUE(std::filesystem::exists(folder_.file(level_name(n)))) << n;
        EXPECT_EQ(track.get_count(n), 0);
    }
    EXPECT_EQ(track.get_size(), 0);
    // level_path appends "." and the level number to the base.
    EXPECT_EQ(Track::level_path(u"a/b", 7), u"a/b.7");
}

TEST_F(TrackTest, ThresholdsAndBufferSizes)
{
    Track track(base());
    // Level 0 keeps every point (threshold 0); level n >= 1 needs 4^(n-1) metres, 1 m up to 65536
    // m. Buffer sizes halve from one level to the next.
    const double thresholds[] = {0, 1, 4, 16, 64, 256, 1024, 4096, 16384, 65536};
    const std::int32_t buffers[] = {32768, 8192, 4096, 2048, 1024, 512, 256, 128, 64, 32};
    for (int n = 0; n < Track::kLevels; ++n) {
        EXPECT_EQ(track.threshold(n), thresholds[n]);
        EXPECT_EQ(Track::level_buffer_size(n), buffers[n]);
    }
}

// With no previous point, the first point is past every threshold and goes to all ten levels: 32 +
// 9 * 16 = 176 bytes.
TEST_F(TrackTest, FirstPointGoesToEveryLevelWithGoldenBytes)
{
    {
        Track track(base());
        ASSERT_TRUE(track.append(golden_point(), false));
        EXPECT_EQ(counts(track), std::vector<std::int32_t>(10, 1));
        LevelRecord record;
        ASSERT_TRUE(track.read_level_record(1, 0, record));
        EXPECT_EQ(record, (LevelRecord{137200344, 563714457, 0, 0}));
        ASSERT_TRUE(track.read_level_record(9, 0, record));
        EXPECT_EQ(record, (LevelRecord{137200344, 563714457, 0, 0}));
        EXPECT_EQ(track.get_size(), 32 + 9 * 16);
    }
    // The files are read after the block has closed the track, so they must hold the buffered
    // records by then.
    EXPECT_EQ(folder_.read("track.0"), from_hex(kGoldenRecord));
    for (int n = 1; n < Track::kLevels; ++n) {
        EXPECT_EQ(folder_.read(level_name(n)), from_hex(kGoldenLevelRecord)) << n;
    }
}

TEST_F(TrackTest, LevelMembershipFollowsTheDistance)
{
    Track track(base());
    const gps::Point start = fix(7.0, 46.0, 1500.0);
    ASSERT_TRUE(track.append(start, false));
    // 2.5 m is past level 1's 1 m but short of level 2's 4 m, so only levels 0 and 1 gain a
    // record.
    const gps::Point second = moved(start, 2.5, 0.0);
    ASSERT_TRUE(track.append(second, false));
    EXPECT_EQ(counts(track), (std::vector<std::int32_t>{2, 2, 1, 1, 1, 1, 1, 1, 1, 1}));
    // 0.5 m from the last level-1 point reaches only level 0.
    ASSERT_TRUE(track.append(moved(second, 0.5, 0.0), false));
    EXPECT_EQ(counts(track), (std::vector<std::int32_t>{3, 2, 1, 1, 1, 1, 1, 1, 1, 1}));
    // Altitude counts: 5 m straight up is past the 4 m of level 2.
    ASSERT_TRUE(track.append(moved(second, 0.0, 0.0), false));
    gps::Point up = second;
    up.altitude += 5.0;
    // A repeat of the second point (index 3) goes to level 0 only. The raised one (index 4) is 5 m
    // from level 1's last point and about 5.6 m from level 2's only point, the start, so distance
    // includes height.
    ASSERT_TRUE(track.append(up, false));
    EXPECT_EQ(counts(track), (std::vector<std::int32_t>{5, 3, 2, 1, 1, 1, 1, 1, 1, 1}));

    LevelRecord record;
    ASSERT_TRUE(track.read_level_record(2, 1, record));
    EXPECT_EQ(record.index, 4);
    // finer counts records of level 1, not points: index 4 is level 1's third record, number 2.
    EXPECT_EQ(record.finer, 2); // the level-1 record written just before
    ASSERT_TRUE(track.read_level_record(1, 2, record));
    EXPECT_EQ(record.index, 4);
    // In level 1, finer equals the level-0 index.
    EXPECT_EQ(record.finer, 4);
}

TEST_F(TrackTest, LevelsKeepPointsAtTheirThresholdsAlongALine)
{
    Track track(base());
    gps::Point point = fix(-3.0, 40.0);
    // 3000 points 3 m apart due east: a line long enough for the coarse levels to hold several
    // points each.
    const int steps = 3000; // 3 m apart: 9 km
    for (int i = 0; i < steps; ++i) {
        ASSERT_TRUE(track.append(point, false));
        point = moved(point, 3.0, 0.0);
    }
    ASSERT_EQ(track.get_count(0), steps);
    for (int n = 1; n < Track::kLevels; ++n) {
        gps::Point previous;
        std::int32_t previous_index = -1;
        for (std::int32_t r = 0; r < track.get_count(n); ++r) {
            LevelRecord record;
            ASSERT_TRUE(track.read_level_record(n, r, record));
            gps::Point here;
            ASSERT_TRUE(track.get_point(record.index, here));
            EXPECT_EQ(record.longitude, gps::longitude_to_stored(here.longitude));
            // Within a level, indexes strictly rise.
            EXPECT_GT(record.index, previous_index);
            if (r > 0) {
                const double d = gps::distance(previous, here, true);
                EXPECT_GE(d, track.threshold(n)) << n << " " << r;
                // The finer level's point before it was still too close.
                const std::int32_t finer_before = record.finer - 1;
                std::int32_t before_index = finer_before;
                // Level 1's finer is already a level-0 index; higher levels look up the index in
                // the level below.
                if (n > 1) {
                    LevelRecord finer;
                    ASSERT_TRUE(track.read_level_record(n - 1, finer_before, finer));
                    before_index = finer.index;
                }
                if (before_index > previous_index) {
                    gps::Point before;
                    ASSERT_TRUE(track.get_point(before_index, before));
                    EXPECT_LT(gps::distance(previous, before, true), track.threshold(n));
                }
            }
            previous = here;
            previous_index = record.index;
        }
    }
    EXPECT_TRUE(track.check_levels());
}

TEST_F(TrackTest, ForcedAppendReachesEveryLevel)
{
    Track track(base());
    const gps::Point start = fix(7.0, 46.0);
    ASSERT_TRUE(track.append(start, false));
    ASSERT_TRUE(track.append(moved(start, 0.1, 0), false));
    // A forced append reaches every level even 0.2 m from the start. Its finer is level-0 index 2
    // in level 1 and record 1 in the levels above.
    ASSERT_TRUE(track.append(moved(start, 0.2, 0), true));
    EXPECT_EQ(counts(track), (std::vector<std::int32_t>{3, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
    for (int n = 1; n < Track::kLevels; ++n) {
        LevelRecord record;
        ASSERT_TRUE(track.read_level_record(n, 1, record));
        EXPECT_EQ(record.index, 2);
        EXPECT_EQ(record.finer, n == 1 ? 2 : 1);
    }
    // Arguments are point, level and forced: forced always asks for a record. At 0 m from level
    // 1's last point level 1 needs none, but level 0's threshold of 0 is met at 0 m, so the test
    // is distance >= threshold.
    EXPECT_TRUE(track.needs_level_record(start, 5, true));
    EXPECT_FALSE(track.needs_level_record(moved(start, 0.2, 0), 1, false));
    EXPECT_TRUE(track.needs_level_record(moved(start, 0.2, 0), 0, false));
}

TEST_F(TrackTest, PointAccessChecksTheIndex)
{
    Track track(base());
    ASSERT_TRUE(track.append(golden_point(), false));
    ASSERT_TRUE(track.append(moved(golden_point(), 10, 10), false));

    gps::Point untouched = fix(1, 2, 3);
    // Index 2 equals the count; the others are negative or far past it. Each read fails and leaves
    // the output as it was.
    for (std::int32_t index : {2, -1, 1 << 26, INT32_MAX, INT32_MIN}) {
        EXPECT_FALSE(track.get_point(index, untouched)) << index;
        EXPECT_EQ(untouched.longitude, 1);
        Track::Location location;
        EXPECT_FALSE(track.get_location(index, location));
        EXPECT_EQ(track.get_altitude(index), 0.0);
        EXPECT_TRUE(track.point_at(index).is_empty());
    }
    LevelRecord record;
    // Level records exist only for levels 1 to 9 and for record numbers below the level's count;
    // counts of levels out of range are 0.
    EXPECT_FALSE(track.read_level_record(1, 2, record));
    EXPECT_FALSE(track.read_level_record(0, 0, record));
    EXPECT_FALSE(track.read_level_record(10, 0, record));
    EXPECT_EQ(track.get_count(10), 0);
    EXPECT_EQ(track.get_count(-1), 0);

    Track::Location location;
    ASSERT_TRUE(track.get_location(0, location));
    // A Location holds the stored longitude and latitude as integers.
    EXPECT_EQ(location, (Track::Location{137200344, 563714457, 0}));
    double lon = 0;
    double lat = 0;
    ASSERT_TRUE(track.get_lat_lon(0, lon, lat));
    EXPECT_NEAR(lon, 11.5, 1e-7);
    EXPECT_NEAR(lat, 47.25, 1e-7);
    EXPECT_NEAR(track.get_altitude(0), 1234.5, 1e-9);
    EXPECT_NEAR(track.get_speed(0), 5.5, 1e-9);
}

// Reads the ten files as they are on disk and checks that they agree with each other: whole
// records, every reference inside the files, in track order, the finer chain intact.
void expect_consistent_on_disk(const ScratchFolder& folder)
{
    std::vector<std::string> files;
    for (int n = 0; n < Track::kLevels; ++n) {
        files.push_back(folder.read("track." + std::to_string(n)));
    }
    ASSERT_EQ(files[0].size() % 32, 0u);
    const std::int64_t points = files[0].size() / 32;
    for (int n = 1; n < Track::kLevels; ++n) {
        ASSERT_EQ(files[n].size() % 16, 0u) << n;
        const std::int64_t finer_count = n == 1 ? points : files[n - 1].size() / 16;
        std::int64_t previous = -1;
        for (std::size_t at = 0; at < files[n].size(); at += 16) {
            const LevelRecord record =
                LevelRecord::decode(reinterpret_cast<const std::uint8_t*>(files[n].data() + at));
            ASSERT_LT(record.index, points) << n;
            ASSERT_GT(record.index, previous) << n;
            ASSERT_LT(record.finer, finer_count) << n;
            const auto* point =
                reinterpret_cast<const std::uint8_t*>(files[0].data() + record.index * 32);
            ASSERT_EQ(gps::get_little_endian(point, 4), record.longitude);
            if (n > 1) {
                const LevelRecord finer = LevelRecord::decode(
                    reinterpret_cast<const std::uint8_t*>(files[n - 1].data() + record.finer * 16));
                ASSERT_EQ(finer.index, record.index) << n;
            } else {
                // In level 1 finer is a level-0 index, so it must equal index.
                ASSERT_EQ(record.finer, record.index);
            }
            previous = record.index;
        }
    }
}

// Every time level 0 grows on disk, the files written so far must already agree, so a flush never
// leaves a coarse level referring to a point that is not yet on disk.
TEST_F(TrackTest, FilesOnDiskAgreeAfterEveryFlush)
{
    Track track(base());
    gps::Point point = fix(10.0, 45.0, 1000.0);
    std::uint64_t seed = 42;
    std::uintmax_t last_size = 0;
    int flushes = 0;
    for (int i = 0; i < 6000; ++i) {
        // A 64-bit linear congruential generator from a fixed seed keeps the walk the same on
        // every run.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 24 bits give a heading in [0, 2π) and 16 middle bits a step of 0 to 40 m; every
        // 777th append is forced.
        const double heading = static_cast<double>(seed >> 40) / (1 << 24) * 2 * std::numbers::pi;
        const double step = static_cast<double>((seed >> 20) & 0xFFFF) / 0xFFFF * 40.0;
        point = moved(point, step * std::sin(heading), step * std::cos(heading));
        ASSERT_TRUE(track.append(point, i % 777 == 0));
        // Every flush writes level 0's buffer too, so its file grows at each one.
        if (folder_.size("track.0") != last_size) {
            last_size = folder_.size("track.0");
            ++flushes;
            expect_consistent_on_disk(folder_);
            // Stops after the first disk mismatch instead of repeating failures for every later
            // flush.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    EXPECT_GE(flushes, 5);
    ASSERT_TRUE(track.flush());
    expect_consistent_on_disk(folder_);
    EXPECT_TRUE(track.check_levels());
}

TEST_F(TrackTest, ReopenKeepsThePointsAndCutsATornRecord)
{
    {
        Track track(base());
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(track.append(moved(golden_point(), 10.0 * i, 0), false));
        }
    }
    {
        // Five bytes after three 32-byte records make track.0 101 bytes; four bytes are added to
        // level 2.
        std::ofstream(folder_.file("track.0"), std::ios::binary | std::ios::app) << "torn!";
        std::ofstream(folder_.file("track.2"), std::ios::binary | std::ios::app) << "half";
    }
    ASSERT_EQ(folder_.size("track.0"), 101u);
    Track track(base());
    EXPECT_EQ(track.get_count(0), 3);
    // Opening cuts each level back to whole records: 96 bytes of level 0. Level 2 keeps all three
    // of its records, since the points are 10 m apart, past its 4 m.
    EXPECT_EQ(folder_.size("track.0"), 96u);
    EXPECT_EQ(folder_.size("track.2"), 3u * 16u);
    EXPECT_TRUE(track.check_levels());
    ASSERT_TRUE(track.append(moved(golden_point(), 30.0, 0), false));
    EXPECT_EQ(track.get_count(0), 4);
    gps::Point last;
    ASSERT_TRUE(track.get_point(3, last));
    // Appending after the cut continues at index 3; 0.02 m covers storage rounding.
    EXPECT_NEAR(gps::distance(last, moved(golden_point(), 30.0, 0), true), 0.0, 0.02);
}

// What a power loss can leave at the end of a level: blocks that were allocated but never
// written read back as zeros.
struct ZeroTailCase {
    const char* name;
    int level;
    std::size_t zero_bytes;
};

class TrackZeroTailTest : public TrackTest, public ::testing::WithParamInterface<ZeroTailCase> {};

TEST_P(TrackZeroTailTest, OpeningCutsTheZerosOffAndKeepsEveryRecord)
{
    // 300 points 3 m apart, then zeros appended to one level. 1000 bytes is 31.25 records of level
    // 0, so the cut must also take a partial record.
    const ZeroTailCase& c = GetParam();
    std::vector<std::int32_t> before;
    {
        Track track(base());
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(track.append(moved(golden_point(), 3.0 * i, 0), false));
        before = counts(track);
    }
    {
        std::ofstream(folder_.file(level_name(c.level)), std::ios::binary | std::ios::app)
            << std::string(c.zero_bytes, '\0');
    }
    Track track(base());
    EXPECT_EQ(counts(track), before);
    EXPECT_TRUE(track.check_levels());
    const gps::Point last = track.point_at(track.get_count(0) - 1);
    EXPECT_NEAR(gps::distance(last, moved(golden_point(), 3.0 * 299, 0), true), 0.0, 0.02);
}

// Each case's name field becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Tails, TrackZeroTailTest,
                         ::testing::Values(ZeroTailCase{"Level0WholeRecords", 0, 32000},
                                           ZeroTailCase{"Level0WithATornRecord", 0, 1000},
                                           ZeroTailCase{"Level0OneRecord", 0, 32},
                                           ZeroTailCase{"Level1", 1, 4096},
                                           ZeroTailCase{"Level9", 9, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

// A level padded far past 2 GiB: zeros at its end (sparse, as a copy or an allocation leaves
// them) are cut off and the track reads and records as before; records past 2 GiB are the
// level's own and stay; only a level whose records number more than an index counts (2^31 - 1:
// 64 GiB of level 0, 32 GiB of the others) is damage, set aside whole beside it, told by
// set_aside_levels, and the recording goes on in a level of its own (levels 1 to 9 rebuilt from
// level 0).
TEST_F(TrackTest, ALevelPast2GiBIsCutToItsRecordsOrSetAsideWhenNoIndexReachesThem)
{
    // Each case pads one level to size with resize_file; record_past writes an 'x' 100 bytes
    // before the end.
    constexpr std::uintmax_t gib = std::uintmax_t{1} << 30;
    const struct {
        int level;
        std::uintmax_t size;
        bool record_past; // a byte that is not zero 100 bytes before the end
    } cases[] = {{0, 2 * gib, false},
                 {0, 4 * gib, false},
                 {0, 20 * gib, false},
                 {0, 2 * gib + 33, false},
                 {3, 4 * gib, false},
                 {0, 70 * gib, false},
                 {0, 4 * gib, true},
                 {2, 3 * gib, true},
                 {5, 2 * gib, true},
                 {0, 65 * gib, true},
                 {2, 33 * gib, true},
                 // The 'x' in the last record an index reaches, then in the one after it.
                 {9, (std::uintmax_t{0x7FFFFFFF} - 1) * 16 + 100, true},
                 {9, std::uintmax_t{0x7FFFFFFF} * 16 + 100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " of " << c.size << " bytes"
                                        << (c.record_past ? " with a record at its end" : ""));
        ScratchFolder folder;
        const std::u16string path = folder.wide("track");
        std::vector<std::int32_t> before;
        {
            Track track(path);
            for (int i = 0; i < 60; ++i)
                ASSERT_TRUE(track.append(moved(golden_point(), 3.0 * i, 0), false));
            before = counts(track);
        }
        const std::filesystem::path level = folder.file("track." + std::to_string(c.level));
        // Growing the file fills it with zeros, which opening treats as an unwritten tail.
        std::filesystem::resize_file(level, c.size);
        if (c.record_past) {
            std::fstream file(level, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(static_cast<std::streamoff>(c.size - 100));
            file << 'x';
        }
        const std::uintmax_t record = c.level == 0 ? 32 : 16;
        // The count up to and including the record holding the 'x'. E.g. level 0 of 4 GiB:
        // (4294967296 - 100) / 32 = 134217724, plus 1 gives 134217725.
        const std::uintmax_t records_kept = (c.size - 100) / record + 1;
        // Set aside only when those records outnumber what an int32 index can reach. Level 0 of 65
        // GiB gives about 2.18e9 > 2147483647; of the two level-9 cases the first counts exactly
        // 0x7FFFFFFF and stays, the second one more and is set aside.
        const bool set_aside = c.record_past && records_kept > std::uintmax_t{0x7FFFFFFF};
        // A set-aside level is renamed beside the others with ".unreachable" added.
        const std::filesystem::path kept = folder.file(level.filename().string() + ".unreachable");
        {
            Track track(path);
            ASSERT_TRUE(track.is_open());
            if (!c.record_past) {
                EXPECT_EQ(counts(track), before);
            } else if (!set_aside) {
                EXPECT_EQ(static_cast<std::uintmax_t>(track.get_count(c.level)), records_kept);
            }
            // Level 0 set aside leaves it empty; kept with a record past leaves its count at
            // records_kept; otherwise the 60 points stay.
            EXPECT_EQ(track.get_count(0), set_aside && c.level == 0 ? 0
                                          : c.record_past && c.level == 0
                                              ? static_cast<std::int32_t>(records_kept)
                                              : 60);
            EXPECT_EQ(std::filesystem::exists(kept), set_aside);
            EXPECT_EQ(track.set_aside_levels(),
                      set_aside
                          ? std::vector<std::u16string>{folder.wide(level.filename().string())}
                          : std::vector<std::u16string>{});
            // A level kept past 2 GiB or freshly started can disagree with the others, so it is
            // rebuilt before the append.
            if (!track.check_levels()) {
                ASSERT_TRUE(track.rebuild_levels());
            }
            ASSERT_TRUE(track.append(moved(golden_point(), 500.0, 0), false));
            EXPECT_FALSE(track.levels_full());
        }
        if (set_aside) {
            EXPECT_EQ(std::filesystem::file_size(kept), c.size) << "kept whole";
        }
        Track again(path);
        // Only the open that sets a level aside reports it.
        EXPECT_TRUE(again.set_aside_levels().empty()) << "told once";
        if (!c.record_past || set_aside) {
            EXPECT_EQ(again.get_count(0), set_aside && c.level == 0 ? 1 : 61);
            EXPECT_TRUE(again.check_levels());
            // A cut or restarted level drops back to its few records, far below 1 MiB.
            EXPECT_LT(std::filesystem::file_size(level), 1u << 20);
        }
    }
}

// A level whose last record lies just before 2^31 (and 2^32) bytes, behind a hole: the fixes
// appended after it go past the 32-bit offsets and read back, now and once the track is opened
// again, and so does the record before them.
TEST_F(TrackTest, FixesAppendedToALevelPast2GiBReadBack)
{
    // Two sizes, so that the appended points' byte offsets pass 2^31 and 2^32.
    for (const std::int64_t size : {std::int64_t{1} << 31, std::int64_t{1} << 32}) {
        SCOPED_TRACE(testing::Message() << "level 0 of " << size << " bytes");
        ScratchFolder folder;
        const std::u16string path = folder.wide("track");
        {
            Track track(path);
            for (int i = 0; i < 60; ++i)
                ASSERT_TRUE(track.append(moved(golden_point(), 3.0 * i, 0), false));
        }
        // The last fix again, as the level's last record before the hole's end.
        const std::string last = folder.read("track.0").substr(59 * 32);
        // Resizing to size - 32 and writing one record at the end leaves the file exactly size
        // bytes, its last record at index size / 32 - 1, e.g. 67108863 for 2^31. The zeros before
        // it are not at the end and stay as records.
        std::filesystem::resize_file(folder.file("track.0"),
                                     static_cast<std::uintmax_t>(size - 32));
        {
            std::fstream file(folder.file("track.0"),
                              std::ios::binary | std::ios::in | std::ios::out | std::ios::ate);
            file.write(last.data(), static_cast<std::streamsize>(last.size()));
        }
        const auto at_end = static_cast<std::int32_t>(size / 32) - 1;
        std::vector<gps::Point> appended;
        for (int i = 0; i < 1200; ++i)
            appended.push_back(moved(golden_point(), 200.0 + 2.0 * i, 10.0));
        const auto expect_read_back = [&](const Track& track) {
            // The appended fixes follow the record at the hole's end, and the record at the hole's
            // end must still read back.
            ASSERT_EQ(track.get_count(0), at_end + 1 + static_cast<std::int32_t>(appended.size()));
            gps::Point point;
            ASSERT_TRUE(track.get_point(at_end, point));
            EXPECT_NEAR(point.longitude, moved(golden_point(), 3.0 * 59, 0).longitude, 1e-6);
            for (std::size_t i = 0; i < appended.size(); ++i) {
                ASSERT_TRUE(track.get_point(at_end + 1 + static_cast<std::int32_t>(i), point));
                EXPECT_NEAR(point.longitude, appended[i].longitude, 1e-6) << i;
                EXPECT_NEAR(point.latitude, appended[i].latitude, 1e-6) << i;
            }
        };
        {
            Track track(path);
            ASSERT_TRUE(track.is_open());
            EXPECT_EQ(track.get_count(0), at_end + 1);
            EXPECT_TRUE(track.check_levels());
            for (const gps::Point& point : appended)
                ASSERT_TRUE(track.append(point, false));
            EXPECT_FALSE(track.levels_full());
            expect_read_back(track);
            ASSERT_TRUE(track.flush());
        }
        // The file grows by exactly 32 bytes per appended fix, with nothing cut from the padded
        // part.
        EXPECT_EQ(folder.size("track.0"),
                  static_cast<std::uintmax_t>(size) + appended.size() * 32u);
        Track again(path);
        expect_read_back(again);
        EXPECT_TRUE(again.check_levels());
    }
}

// A zero record inside a level, a legitimate point's zero bytes and the record before the zeros
// stay: only the run of zeros at the very end goes.
TEST_F(TrackTest, OpeningKeepsZerosThatAreNotAtTheEnd)
{
    {
        Track track(base());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(track.append(moved(golden_point(), 10.0 * i, 0), false));
    }
    std::string level0 = folder_.read("track.0");
    // Record 1 becomes all zeros and the last record ends in a zero byte: neither is a zero tail,
    // so the count stays 3.
    level0.replace(32, 32, std::string(32, '\0'));
    level0[95] = '\0'; // the last record's last byte
    folder_.write("track.0", level0);
    Track track(base());
    EXPECT_EQ(track.get_count(0), 3);
}

// One way of damaging a record, and whether the damaged record must still count as a fix.
struct RecordFixCase {
    const char* name;
    void (*damage)(TrackPointRecord& record);
    bool is_fix;
};

// Writes a calendar time into the record's two stored time halves, so the cases can sit on the
// ends of the accepted time range.
void set_record_time(TrackPointRecord& record, std::uint16_t year, std::uint16_t month,
                     std::uint16_t day, std::uint16_t hour, std::uint16_t minute,
                     std::uint16_t second)
{
    DateTime::Calendar calendar;
    calendar.year = year;
    calendar.month = month;
    calendar.day = day;
    calendar.hour = hour;
    calendar.minute = minute;
    calendar.second = second;
    const DateTime time = DateTime::from_calendar(calendar);
    record.time_high = time.file_time().high;
    record.time_low = time.file_time().low;
}

// What a torn write leaves is no fix: zeros, a place off the Earth, a time that no receiver
// gives (before GPS time began, or after the hundred years a two-digit NMEA year names).
TEST(TrackPointRecord, IsAFixUnlessZeroedOffTheEarthOrAtATimeNoReceiverGives)
{
    // The origin is a fix only with an altitude. Latitude must lie within ±90, the pole included.
    // Times are accepted from 1980-01-06 00:00:00 through 2079-12-31 23:59:59, with the second
    // before and after each end refused.
    const RecordFixCase cases[] = {
        {"AsRecorded", [](TrackPointRecord&) {}, true},
        {"AllZero", [](TrackPointRecord& r) { r = TrackPointRecord(); }, false},
        {"OriginWithoutAltitude",
         [](TrackPointRecord& r) { r.longitude = r.latitude = r.altitude = 0; }, false},
        {"OriginAtSea",
         [](TrackPointRecord& r) {
             r.longitude = r.latitude = 0;
             r.altitude = 250;
         },
         true},
        {"ZeroTime", [](TrackPointRecord& r) { r.time_high = r.time_low = 0; }, false},
        {"TimeBeyondEveryDate", [](TrackPointRecord& r) { r.time_high = 0xFFFFFFFFu; }, false},
        {"AtTheNorthPole", [](TrackPointRecord& r) { r.latitude = gps::latitude_to_stored(90.0); },
         true},
        {"BeyondTheSouthPole",
         [](TrackPointRecord& r) { r.latitude = gps::latitude_to_stored(-90.01); }, false},
        {"LatitudeFieldAtItsEnd", [](TrackPointRecord& r) { r.latitude = 0x7FFFFFFF; }, false},
        {"BeforeGpsTimeBegan",
         [](TrackPointRecord& r) { set_record_time(r, 1980, 1, 5, 23, 59, 59); }, false},
        {"AsGpsTimeBegins", [](TrackPointRecord& r) { set_record_time(r, 1980, 1, 6, 0, 0, 0); },
         true},
        {"InTheLastYearAnNmeaDateNames",
         [](TrackPointRecord& r) { set_record_time(r, 2079, 12, 31, 23, 59, 59); }, true},
        {"AfterTheLastYearAnNmeaDateNames",
         [](TrackPointRecord& r) { set_record_time(r, 2080, 1, 1, 0, 0, 0); }, false},
        {"OnlyTheTimeLeft",
         [](TrackPointRecord& r) {
             r = TrackPointRecord{0, 0, 0, 0, 0, 0, 0, r.time_high, r.time_low};
         },
         false},
    };
    for (const RecordFixCase& c : cases) {
        TrackPointRecord record = TrackPointRecord::from_point(golden_point());
        c.damage(record);
        EXPECT_EQ(record.is_fix(), c.is_fix) << c.name;
    }
}

// Records a power loss zeroed in place leave level 0; the points around them keep their order
// and the other levels are rebuilt from what stays.
TEST_F(TrackTest, DropNonFixesLeavesOutZeroedRecordsAndRebuildsTheLevels)
{
    {
        Track track(base());
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(track.append(moved(golden_point(), 20.0 * i, 0), false));
    }
    std::string level0 = folder_.read("track.0");
    // Records 0, 17 and 18 become zeros and record 30 gets an impossible time.
    for (const int zeroed : {0, 17, 18})
        level0.replace(32 * zeroed, 32, std::string(32, '\0'));
    TrackPointRecord undated = TrackPointRecord::from_point(moved(golden_point(), 5.0, 5.0));
    undated.time_high = 0xFFFFFFFFu;
    std::uint8_t bytes[TrackPointRecord::kSize];
    undated.encode(bytes);
    level0.replace(32 * 30, 32, std::string(reinterpret_cast<char*>(bytes), 32));
    folder_.write("track.0", level0);

    Track track(base());
    // drop_non_fixes returns the old indexes it removed, in order, and closes the gaps: 40 - 4 =
    // 36 points.
    EXPECT_EQ(track.drop_non_fixes(), (std::vector<std::int32_t>{0, 17, 18, 30}));
    ASSERT_EQ(track.get_count(0), 36);
    std::vector<int> kept;
    for (int i = 0; i < 40; ++i)
        if (i != 0 && i != 17 && i != 18 && i != 30)
            kept.push_back(i);
    for (std::int32_t k = 0; k < 36; ++k) {
        const gps::Point point = track.point_at(k);
        // Point k is the k-th kept point, e.g. k = 17 is the original point 19.
        ASSERT_NEAR(gps::distance(point, moved(golden_point(), 20.0 * kept[k], 0), true), 0.0, 0.05)
            << k;
    }
    EXPECT_TRUE(track.check_levels());
    for (int n = 1; n < Track::kLevels; ++n) {
        LevelRecord first;
        ASSERT_TRUE(track.read_level_record(n, 0, first)) << n;
        EXPECT_EQ(first.index, 0) << n;
        // The rebuilt levels start from the first kept point, not from a zeroed record.
        EXPECT_NE(first.latitude, 0) << n;
    }
    // No temporary level-0 file is left after the drop.
    EXPECT_FALSE(std::filesystem::exists(folder_.file("track.0.tmp")));
    // A second call finds nothing left to drop, and appends continue after the 36 kept points.
    EXPECT_TRUE(track.drop_non_fixes().empty());
    ASSERT_TRUE(track.append(moved(golden_point(), 20.0 * 40, 0), false));
    EXPECT_EQ(track.get_count(0), 37);
}

// How far the times of some records of a walk of 60 fixes lie from the others, and which
// records are then no fixes.
struct WildTimeCase {
    const char* name;
    // The seconds after the walk's start at which record i was taken.
    double (*seconds)(int i);
    std::vector<std::int32_t> dropped;
};

// Only a time that no receiver gives makes a record no fix (a torn write of other bytes); fixes
// a day or more from the others are the track's as they were recorded, whatever the sizes of
// the groups.
TEST_F(TrackTest, OnlyRecordsAtATimeNoReceiverGivesAreNoFixes)
{
    // 7000 Julian years after the 2007 start is past 2079, so only those ten records are refused;
    // day-sized gaps and jumps backward in time are kept.
    constexpr double day = 86400.0;
    const WildTimeCase cases[] = {
        {"TenInTheYear9000",
         [](int i) { return i >= 20 && i < 30 ? 7000.0 * 365.25 * day : 1.0 * i; },
         {20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {"OneADayAndAMinuteLater", [](int i) { return i == 59 ? 59.0 + day + 60.0 : 1.0 * i; }, {}},
        {"OneADayEarlier", [](int i) { return i == 0 ? -day - 1.0 : 1.0 * i; }, {}},
        // Two evenings: 20 fixes, the receiver off, 40 fixes a day and a quarter hour later.
        {"TwoEveningsFewerFirst", [](int i) { return i < 20 ? 1.0 * i : day + 900.0 + i; }, {}},
        {"TwoEveningsMoreFirst", [](int i) { return i < 40 ? 1.0 * i : day + 900.0 + i; }, {}},
        {"AWeekBackInTime", [](int i) { return i < 30 ? 1.0 * i : i - 7.0 * day; }, {}},
        {"ThreeDaysInSteps", [](int i) { return i * day / 20.0; }, {}},
        {"BackAndForthWithinADay", [](int i) { return i % 2 == 0 ? 1.0 * i : day - i; }, {}},
    };
    for (const WildTimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty track: level 0 is removed and then clear empties the
        // rest.
        std::filesystem::remove_all(folder_.file("track.0"));
        Track track(base());
        ASSERT_TRUE(track.clear());
        const DateTime start = golden_point().time;
        std::vector<gps::Point> points;
        for (int i = 0; i < 60; ++i) {
            gps::Point point = moved(golden_point(), 2.0 * i, 0);
            // Record i's time is the start plus c.seconds(i) in ticks; negative seconds give times
            // before the start.
            point.time = DateTime::from_ticks(
                start.ticks() +
                static_cast<std::int64_t>(c.seconds(i) * DateTime::ticks_per_second));
            points.push_back(point);
            ASSERT_TRUE(track.append(point, false));
        }
        // find_non_fixes reports the same indexes that drop_non_fixes then removes.
        EXPECT_EQ(track.find_non_fixes(), c.dropped);
        EXPECT_EQ(track.drop_non_fixes(), c.dropped);
        ASSERT_EQ(track.get_count(0), 60 - static_cast<std::int32_t>(c.dropped.size()));
        EXPECT_TRUE(track.find_non_fixes().empty());
        EXPECT_TRUE(track.check_levels());
        std::int32_t k = 0;
        // The remaining points keep their original times and order.
        for (int i = 0; i < 60; ++i) {
            if (std::find(c.dropped.begin(), c.dropped.end(), i) != c.dropped.end())
                continue;
            EXPECT_TRUE(track.point_at(k).time.equals(points[i].time)) << i;
            ++k;
        }
    }
}

// After clear, the next point is again the first in every level and level 0 holds exactly the
// golden bytes.
TEST_F(TrackTest, ClearEmptiesEveryLevel)
{
    Track track(base());
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(track.append(moved(golden_point(), 5.0 * i, 0), false));
    }
    ASSERT_TRUE(track.clear());
    EXPECT_EQ(counts(track), std::vector<std::int32_t>(10, 0));
    ASSERT_TRUE(track.append(golden_point(), false));
    EXPECT_EQ(counts(track), std::vector<std::int32_t>(10, 1));
    ASSERT_TRUE(track.flush());
    EXPECT_EQ(folder_.read("track.0"), from_hex(kGoldenRecord));
}

// A probe stands in for the volume's free space. The first point needs 176 bytes, so 175 is
// refused and leaves nothing behind.
TEST_F(TrackTest, FullVolumeRefusesTheAppend)
{
    Track track(base());
    double free_bytes = 175;
    std::u16string asked;
    track.set_free_space_probe([&](const std::u16string& folder) {
        asked = folder;
        return free_bytes;
    });
    EXPECT_FALSE(track.append(golden_point(), false));
    EXPECT_EQ(track.get_size(), 0);
    // The probe is asked about the track's folder, with a trailing separator.
    EXPECT_EQ(asked, folder_.wide() + u"/"); // the track's own folder, with its separator

    free_bytes = 176;
    ASSERT_TRUE(track.append(golden_point(), false));

    // The bytes waiting in the buffers count: they are about to be written too.
    free_bytes = 1e9;
    track.set_free_space_probe([&](const std::u16string&) { return free_bytes; });
    for (int i = 1; i < 20; ++i) {
        ASSERT_TRUE(track.append(moved(golden_point(), 3.0 * i, 0), false));
    }
    // get_size counts the bytes still in buffers too, so the append needs 176 plus them.
    const double buffered = static_cast<double>(track.get_size());
    free_bytes = 176 + buffered - 1;
    track.set_free_space_probe([&](const std::u16string&) { return free_bytes; });
    // One byte short refuses the fix and the count stays at 20.
    EXPECT_FALSE(track.append(moved(golden_point(), 100, 0), false));
    EXPECT_EQ(track.get_count(0), 20);
    free_bytes = 176 + buffered;
    track.set_free_space_probe([&](const std::u16string&) { return free_bytes; });
    EXPECT_TRUE(track.append(moved(golden_point(), 100, 0), false));
}

TEST_F(TrackTest, TheRealVolumeIsMeasuredOnTheTracksFolder)
{
    Track track(base());
    ASSERT_TRUE(track.append(golden_point(), false)); // a real volume with room
    EXPECT_EQ(track.get_count(0), 1);
}

TEST_F(TrackTest, FlushFailureIsReportedAndRetried)
{
    // SIGXFSZ is ignored so that a write past RLIMIT_FSIZE fails instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    Track track(base());
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(track.append(moved(golden_point(), 3.0 * i, 0), false));
    }
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    // With a file size limit of 0 every flush fails, and failing twice must not lose the buffered
    // points.
    EXPECT_FALSE(track.flush());
    EXPECT_FALSE(track.flush());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_TRUE(track.flush());
    // Once the limit is restored, one flush writes all ten points: 10 * 32 = 320 bytes.
    EXPECT_EQ(folder_.size("track.0"), 320u);
    expect_consistent_on_disk(folder_);
}

// A level file that takes no more bytes though the volume has room (the largest file the volume
// allows, played by a file size limit): the fixes it refuses are told by levels_full, not as a
// full volume, the log hears of it once each way, and the recording goes on once the file grows.
TEST_F(TrackTest, ALevelThatTakesNoMoreIsToldAndRecordingResumes)
{
    const test_support::ScopedLog log;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    Track track(base());
    rlimit small = saved;
    // A limit just past 32 KiB stops the level files from growing while the volume still has room.
    small.rlim_cur = 32 * 1024 + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string before = log.text();
    int taken = 0;
    for (int i = 0; i < 3000; ++i)
        taken += track.append(moved(golden_point(), 3.0 * i, 0), false) ? 1 : 0;
    EXPECT_TRUE(track.levels_full());
    EXPECT_FALSE(track.volume_full());
    EXPECT_LT(taken, 3000);
    // A refused fix must not count as a point.
    EXPECT_EQ(track.get_count(0), taken) << "a refused fix is no point";
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_TRUE(track.append(moved(golden_point(), 9000.0, 0), false));
    EXPECT_FALSE(track.levels_full());
    EXPECT_EQ(track.get_count(0), taken + 1);
    const std::string added = log.text().substr(before.size());
    // The log reports each change once, not once per refused fix.
    EXPECT_EQ(test_support::occurrences(added, "take no more"), 1u) << added;
    EXPECT_EQ(test_support::occurrences(added, "take fixes again"), 1u) << added;
}

TEST_F(TrackTest, CheckLevelsFindsLevelsThatFellBehind)
{
    {
        Track track(base());
        gps::Point point = fix(8.0, 46.0);
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(track.append(point, false));
            point = moved(point, 1.5, 0);
        }
        EXPECT_TRUE(track.check_levels());
    }
    // Level 0 grew by 100 m that no other level saw (a crash before the levels were flushed).
    {
        // Reads level 0's last point, number 199, straight from disk.
        gps::Point last = TrackPointRecord::decode(reinterpret_cast<const std::uint8_t*>(
                                                       folder_.read("track.0").data() + 199 * 32))
                              .to_point();
        std::ofstream out(folder_.file("track.0"), std::ios::binary | std::ios::app);
        for (int i = 1; i <= 50; ++i) {
            std::uint8_t bytes[32];
            // 50 records written straight into level 0, 2 m apart, that no coarse level records.
            TrackPointRecord::from_point(moved(last, 2.0 * i, 0)).encode(bytes);
            out.write(reinterpret_cast<char*>(bytes), 32);
        }
    }
    Track track(base());
    EXPECT_EQ(track.get_count(0), 250);
    // Opening keeps all 250 points but the levels fail the check until rebuilt.
    EXPECT_FALSE(track.check_levels());
    ASSERT_TRUE(track.rebuild_levels());
    EXPECT_TRUE(track.check_levels());
    expect_consistent_on_disk(folder_);
}

TEST_F(TrackTest, CheckLevelsRefusesDamagedLevels)
{
    // Starts again from a fresh track of 100 points 7 m apart, removing any old level files and a
    // leftover "x".
    const auto build = [&] {
        std::filesystem::remove_all(folder_.file("x"));
        for (int n = 0; n < Track::kLevels; ++n) {
            std::filesystem::remove(folder_.file(level_name(n)));
        }
        Track track(base());
        gps::Point point = fix(8.0, 46.0);
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(track.append(point, false));
            point = moved(point, 7, 0);
        }
    };
    const auto check = [&] {
        Track track(base());
        return track.check_levels();
    };
    build();
    EXPECT_TRUE(check());

    // More records than level 0 (not zeros, which opening cuts off as unwritten blocks).
    folder_.write("track.4", folder_.read("track.4") + std::string(100 * 16 + 16, '\x01'));
    EXPECT_FALSE(check());

    // The last record refers beyond level 0.
    build();
    std::string level = folder_.read("track.2");
    // Eight bytes before the end is the last record's index field; 100000 is past level 0's 100
    // points.
    gps::put_little_endian(reinterpret_cast<std::uint8_t*>(level.data() + level.size() - 8), 100000,
                           4);
    folder_.write("track.2", level);
    EXPECT_FALSE(check());

    // The last record's finer index is broken.
    build();
    level = folder_.read("track.3");
    // Four bytes before the end is the last record's finer field; -7 refers to no record.
    gps::put_little_endian(reinterpret_cast<std::uint8_t*>(level.data() + level.size() - 4), -7, 4);
    folder_.write("track.3", level);
    EXPECT_FALSE(check());

    // An empty coarse level.
    build();
    // Every coarse level must hold at least the first point, so an empty level 9 fails.
    folder_.write("track.9", "");
    EXPECT_FALSE(check());

    // Coordinates that are not those of the point referred to.
    build();
    level = folder_.read("track.5");
    // The record's first byte is part of its longitude, which then no longer matches the point's.
    level[level.size() - 16] ^= 0x55;
    folder_.write("track.5", level);
    EXPECT_FALSE(check());
}

TEST_F(TrackTest, RebuildGivesTheLevelsThatAppendsWrite)
{
    {
        Track track(base());
        gps::Point point = fix(6.5, 45.5, 2000.0);
        for (int i = 0; i < 5000; ++i) {
            point = moved(point, 2.0 * std::sin(i * 0.01), 2.0 * std::cos(i * 0.013));
            // The walk curves and descends 0.3 m per step.
            point.altitude -= 0.3;
            // Points exactly as stored, so that appends and the rebuild measure the same.
            std::uint8_t bytes[32];
            TrackPointRecord::from_point(point).encode(bytes);
            // Encoding and decoding first makes appends measure distances from the same stored
            // values the rebuild reads from level 0.
            ASSERT_TRUE(track.append(TrackPointRecord::decode(bytes).to_point(), false));
        }
    }
    std::vector<std::string> appended;
    for (int n = 0; n < Track::kLevels; ++n) {
        appended.push_back(folder_.read(level_name(n)));
    }
    for (int n = 1; n < Track::kLevels; ++n) {
        folder_.write(level_name(n), "garbage that is not a level");
    }
    {
        Track track(base());
        EXPECT_FALSE(track.check_levels());
        ASSERT_TRUE(track.rebuild_levels());
        EXPECT_TRUE(track.check_levels());
    }
    for (int n = 0; n < Track::kLevels; ++n) {
        // The rebuilt levels must equal the appended ones byte for byte.
        EXPECT_EQ(folder_.read(level_name(n)), appended[n]) << n;
    }
}

TEST_F(TrackTest, RebuildOfAnEmptyTrackDoesNothing)
{
    Track track(base());
    EXPECT_TRUE(track.rebuild_levels());
    EXPECT_TRUE(track.check_levels());
    EXPECT_EQ(track.get_size(), 0);
}

TEST_F(TrackTest, DimensionOfALine)
{
    Track track(base());
    gps::Point point = fix(10.0, 45.0);
    for (int i = 0; i <= 1000; ++i) {
        ASSERT_TRUE(track.append(point, false));
        // 1001 points 10 m apart due north: a 10 km line.
        point = moved(point, 0.0, 10.0); // 10 km north in all
    }
    gps::Point centre;
    double radius = 0;
    // Arguments are from, to, a quota and the two outputs. The centre sits 5000 m north of the
    // start, converted with the metres-per-degree figure of latitude the test uses.
    ASSERT_TRUE(track.dimension(0, track.get_count(0), 2000, centre, radius));
    EXPECT_NEAR(centre.longitude, 10.0, 1e-4);
    EXPECT_NEAR(centre.latitude, 45.0 + 5000.0 / 110946.25761481377, 0.01);
    EXPECT_GT(radius, 4900.0);
    EXPECT_LT(radius, 5000.0 + 65536.0);

    // A small quota reads a coarse level: the radius grows by half its threshold at most.
    ASSERT_TRUE(track.dimension(0, track.get_count(0), 3, centre, radius));
    EXPECT_GT(radius, 4900.0);

    // Part of the track.
    ASSERT_TRUE(track.dimension(100, 200, 2000, centre, radius));
    EXPECT_NEAR(centre.latitude, 45.0 + 1500.0 / 110946.25761481377, 0.001);
    EXPECT_GT(radius, 450.0);
    EXPECT_LT(radius, 600.0);

    // An empty range, a negative start, a zero quota and a range past the count all fail.
    EXPECT_FALSE(track.dimension(5, 5, 2000, centre, radius));
    EXPECT_FALSE(track.dimension(-1, 5, 2000, centre, radius));
    EXPECT_FALSE(track.dimension(0, 5, 0, centre, radius));
    EXPECT_FALSE(track.dimension(2000, 3000, 10, centre, radius));
}

TEST_F(TrackTest, DimensionAcrossTheDateLine)
{
    Track track(base());
    for (int i = 0; i <= 200; ++i) {
        const double lon = 179.9 + i * 0.001; // 179.9 east to 180.1, i.e. -179.9
        // Longitudes past 180 are written as their negative, so the track crosses the date line.
        ASSERT_TRUE(track.append(fix(lon > 180.0 ? lon - 360.0 : lon, -16.5), false));
    }
    gps::Point centre;
    double radius = 0;
    ASSERT_TRUE(track.dimension(0, track.get_count(0), 2000, centre, radius));
    // The centre must lie on the date line, not near 0, and the radius must span only 0.1° of
    // longitude at this latitude.
    EXPECT_NEAR(std::fabs(centre.longitude), 180.0, 0.01);
    const double half_span = 0.1 * std::cos(16.5 * 0.017453292519943295) * 111321.37777777777;
    EXPECT_GT(radius, half_span * 0.95);
    EXPECT_LT(radius, half_span * 1.2);
}

TEST_F(TrackTest, DimensionAcrossThePrimeMeridian)
{
    Track track(base());
    for (int i = 0; i <= 100; ++i) {
        ASSERT_TRUE(track.append(fix(-0.05 + i * 0.001, 51.5), false));
    }
    gps::Point centre;
    double radius = 0;
    ASSERT_TRUE(track.dimension(0, track.get_count(0), 2000, centre, radius));
    EXPECT_NEAR(centre.longitude, 0.0, 1e-4);
    // The centre must be at 0 and the radius half of 0.1° of longitude at 51.5°.
    EXPECT_NEAR(radius, 0.05 * std::cos(51.5 * 0.017453292519943295) * 111321.37777777777, 40.0);
}

} // namespace
