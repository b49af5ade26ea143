// Receivers that get their time wrong, through the Document's intake: a spike ahead, a
// cold-start default date, an old week counter, epochs sent twice, a clock that really moved.
// The device was built before the day and its clock is set; the true fixes must be recorded,
// under today's date, and the archive of the day must be the only one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/document/document.h"
#include "base/zip/zip_reader.h"
#include "gps/geo/fix_dating.h"
#include "gps/geo/geodesy.h"
#include "gps/geo/time_line.h"
#include "tests/app/support/document_rig.h"
#include "tests/app/support/mark_fields.h"
#include "tests/support/utc_time.h"
#include "tests/support/walk_fix.h"

namespace {

namespace fs = std::filesystem;

constexpr double hour = 3600.0;
constexpr double day = 24 * hour;

// Today on the device: 2026-12-17 08:00 UTC, 18:00 local ten hours east (the sandbox's zone).
DateTime today()
{
    return test_support::utc(2026, 12, 17, 8);
}

DateTime moved(const DateTime& time, double seconds)
{
    return DateTime::from_ticks(static_cast<std::uint64_t>(static_cast<double>(time.ticks()) +
                                                           seconds * DateTime::ticks_per_second));
}

// The true fix of second i: a walker going east at 2 m/s.
gps::Point walk(int i)
{
    return test_support::walk_east(today(), i);
}

gps::Point dated(gps::Point point, const DateTime& time)
{
    point.time = time;
    return point;
}

using Fixes = std::vector<gps::Point>;

// 100 true fixes, one dated `ahead` seconds later than it should be, then 199 true ones.
Fixes spike(double ahead)
{
    Fixes fixes;
    for (int i = 0; i < 300; ++i)
        fixes.push_back(i == 100 ? dated(walk(i), moved(walk(i).time, ahead)) : walk(i));
    return fixes;
}

// The first 10 fixes with the receiver's default date before it has the almanac, counting
// from its time of day, then 290 true ones.
Fixes cold_start(const DateTime& default_date)
{
    Fixes fixes;
    for (int i = 0; i < 300; ++i)
        fixes.push_back(i < 10 ? dated(walk(i), moved(default_date, i)) : walk(i));
    return fixes;
}

// Every fix 1024 weeks early, from a receiver with the old week counter.
Fixes week_rollover()
{
    Fixes fixes;
    for (int i = 0; i < 300; ++i)
        fixes.push_back(dated(walk(i), moved(walk(i).time, -1024.0 * 7 * day)));
    return fixes;
}

// 150 epochs, each sent twice.
Fixes repeated_epochs()
{
    Fixes fixes;
    for (int i = 0; i < 150; ++i) {
        fixes.push_back(walk(i));
        fixes.push_back(walk(i));
    }
    return fixes;
}

struct TimeCase {
    const char* name;
    std::function<Fixes()> fixes;
    // The seconds of the true fixes that must be recorded, in order.
    int first_true;
    int last_true;
    // Except this one, when not -1 (the spike's second).
    int lost = -1;
};

class DocumentTime : public testing::Test {
protected:
    std::vector<int> kinds() const { return app_test::mark_kinds(document_->track->marks); }
    std::vector<int> indices() const { return app_test::mark_indices(document_->track->marks); }

    app_test::DocumentRig rig_;
    const gps::FixDating::Replacement dating_{test_support::utc(2026, 12, 1, 0),
                                              [] { return today(); }};
    std::unique_ptr<Document> document_ = std::make_unique<Document>();
};

class DocumentTimeTest : public DocumentTime, public testing::WithParamInterface<TimeCase> {};

TEST_P(DocumentTimeTest, TheTrueFixesAreRecordedUnderTodaysDateAndArchivedAsToday)
{
    for (const gps::Point& fix : GetParam().fixes())
        rig_.deliver(*document_, fix);
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(date_text(document_->track->date), u"2026-12-17");
    std::vector<std::int64_t> recorded;
    for (std::int32_t i = 0; i < document_->track->point_count(); ++i)
        recorded.push_back(static_cast<std::int64_t>(
            std::llround(document_->track->track.point_at(i).time.diff_seconds(today()))));
    std::vector<std::int64_t> expected;
    for (int i = GetParam().first_true; i <= GetParam().last_true; ++i)
        if (i != GetParam().lost)
            expected.push_back(i);
    EXPECT_EQ(recorded, expected);

    ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
    std::vector<std::string> archives;
    for (const fs::directory_entry& entry : fs::directory_iterator(rig_.sandbox.track_folder()))
        archives.push_back(entry.path().filename().string());
    EXPECT_EQ(archives, std::vector<std::string>{"2026-12-17.kmz"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentTimeTest,
    testing::Values(TimeCase{"SpikeOfAnHour", [] { return spike(hour); }, 0, 299, 100},
                    TimeCase{"SpikeOfADay", [] { return spike(day); }, 0, 299, 100},
                    TimeCase{"ColdStartYear80",
                             [] { return cold_start(test_support::utc(1980, 1, 6, 0)); }, 10, 299},
                    TimeCase{"ColdStartYear99",
                             [] { return cold_start(test_support::utc(1999, 12, 17, 8)); }, 10,
                             299},
                    TimeCase{"WeekRollover", week_rollover, 0, 299},
                    TimeCase{"RepeatedEpochs", repeated_epochs, 0, 149}),
    [](const auto& info) { return std::string(info.param.name); });

// The first fixes of a run, alone wrong in time or place, or without a height, and a restart
// whose true times lie behind what today's track recorded: the true fixes are kept under
// today's date, every stored point at its true time and place.
struct FirstFixCase {
    const char* name;
    std::function<Fixes()> fixes;
    int first_true;
    int last_true;
    // Recorded by the program's previous run today, before this one reopens today's track.
    std::function<Fixes()> recorded_before = [] { return Fixes(); };
    // Today's archives once the track is exported.
    std::vector<std::string> archives = {"2026-12-17.kmz"};
    // What the previous run recorded stays at the beginning of today's track, followed by the
    // reopening's Disconnect mark.
    bool before_stays = false;
};

// The walk from second `first` to `last`, the first fix changed by `first_fix`.
Fixes walk_after(int first, int last, const std::function<void(gps::Point&)>& first_fix)
{
    Fixes fixes;
    for (int i = first; i <= last; ++i)
        fixes.push_back(walk(i));
    first_fix(fixes.front());
    return fixes;
}

// The walk from second `first` to `last`, its first `count` fixes dated `ahead` seconds later.
Fixes walk_after_ahead(int first, int last, int count, double ahead)
{
    Fixes fixes;
    for (int i = first; i <= last; ++i)
        fixes.push_back(i < first + count ? dated(walk(i), moved(walk(i).time, ahead)) : walk(i));
    return fixes;
}

// A receiver without its height at first, as a 2D fix whose GGA leaves the altitude empty,
// then on a mountain.
Fixes heights_from_the_sixth_fix()
{
    Fixes fixes;
    for (int i = 0; i < 150; ++i) {
        gps::Point point = walk(i);
        point.altitude = i < 5 ? 0.0 : 2500.0;
        fixes.push_back(point);
    }
    return fixes;
}

// The morning's 140 fixes.
Fixes morning()
{
    return walk_after(0, 139, [](gps::Point&) {});
}

// The morning's 100 fixes, recorded an hour ahead of the true time.
Fixes an_hour_ahead()
{
    Fixes fixes;
    for (int i = 0; i < 100; ++i)
        fixes.push_back(dated(walk(i), moved(walk(i).time, hour)));
    return fixes;
}

class DocumentFirstFixTest : public DocumentTime, public testing::WithParamInterface<FirstFixCase> {
protected:
    std::size_t points_in_archive(const std::string& name) const
    {
        const fs::path out = rig_.sandbox.app() / "extracted";
        fs::create_directories(out);
        ZipReader zip((rig_.sandbox.track_folder() / name).u16string());
        if (!zip.extract(u"track.0", out.u16string()))
            return 0;
        return static_cast<std::size_t>(fs::file_size(out / "track.0") / 32);
    }
};

TEST_P(DocumentFirstFixTest, TheTrueFixesAreKeptUnderTodaysDateAtTheirTrueTimesAndPlaces)
{
    const Fixes before = GetParam().recorded_before();
    if (!before.empty()) {
        for (const gps::Point& fix : before)
            rig_.deliver(*document_, fix);
        document_.reset();
        document_ = std::make_unique<Document>();
        document_->open_today_track();
    }
    for (const gps::Point& fix : GetParam().fixes())
        rig_.deliver(*document_, fix);
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(date_text(document_->track->date), u"2026-12-17");
    std::vector<std::int64_t> recorded;
    for (std::int32_t i = 0; i < document_->track->point_count(); ++i) {
        const gps::Point point = document_->track->track.point_at(i);
        const std::int64_t second = std::llround(point.time.diff_seconds(today()));
        recorded.push_back(second);
        EXPECT_LT(gps::distance(point, walk(static_cast<int>(second)), false), 0.1) << second;
    }
    std::vector<std::int64_t> expected;
    if (GetParam().before_stays)
        for (const gps::Point& fix : before)
            expected.push_back(std::llround(fix.time.diff_seconds(today())));
    for (int i = GetParam().first_true; i <= GetParam().last_true; ++i)
        expected.push_back(i);
    EXPECT_EQ(recorded, expected);
    if (GetParam().before_stays)
        EXPECT_EQ(kinds(), (std::vector<int>{mark_kind_track_begin, mark_kind_disconnect}));
    else
        EXPECT_EQ(kinds(), std::vector<int>{mark_kind_track_begin}) << "one line, no gap in it";

    ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
    std::vector<std::string> archives;
    for (const fs::directory_entry& entry : fs::directory_iterator(rig_.sandbox.track_folder()))
        archives.push_back(entry.path().filename().string());
    std::sort(archives.begin(), archives.end());
    EXPECT_EQ(archives, GetParam().archives);
    std::size_t archived = 0;
    for (const std::string& archive : archives)
        archived += points_in_archive(archive);
    const std::size_t kept = GetParam().before_stays ? 0 : before.size();
    EXPECT_EQ(archived, kept + expected.size()) << "nothing recorded is lost";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentFirstFixTest,
    testing::Values(FirstFixCase{"TimeADayAhead",
                                 [] {
                                     return walk_after(0, 299, [](gps::Point& fix) {
                                         fix.time = moved(fix.time, 20 * hour);
                                     });
                                 },
                                 1, 299},
                    FirstFixCase{"TimeBehind",
                                 [] {
                                     return walk_after(0, 299, [](gps::Point& fix) {
                                         fix.time = moved(fix.time, -2 * hour);
                                     });
                                 },
                                 1, 299},
                    FirstFixCase{"PositionFarOff",
                                 [] {
                                     return walk_after(0, 150, [](gps::Point& fix) {
                                         fix.latitude += 10000.0 / gps::metres_per_degree_latitude;
                                     });
                                 },
                                 1, 150},
                    FirstFixCase{"NoHeightBeforeTheHeights", heights_from_the_sixth_fix, 0, 149},
                    FirstFixCase{"RestartWithATimeADayAhead",
                                 [] {
                                     return walk_after(3600, 3899, [](gps::Point& fix) {
                                         fix.time = moved(fix.time, 20 * hour);
                                     });
                                 },
                                 3601,
                                 3899,
                                 morning,
                                 {"2026-12-17.kmz"},
                                 true},
                    FirstFixCase{"ThreeFixesADayAhead",
                                 [] { return walk_after_ahead(0, 299, 3, 20 * hour); }, 3, 299},
                    FirstFixCase{"RestartWithThreeFixesADayAhead",
                                 [] { return walk_after_ahead(3600, 3899, 3, 20 * hour); },
                                 3603,
                                 3899,
                                 morning,
                                 {"2026-12-17.kmz"},
                                 true},
                    FirstFixCase{"RestartFiveSecondsBehindTodaysLastPoint",
                                 [] { return walk_after(134, 299, [](gps::Point&) {}); },
                                 140,
                                 299,
                                 morning,
                                 {"2026-12-17.kmz"},
                                 true},
                    FirstFixCase{"RestartBehindTodaysLastPoint",
                                 [] { return walk_after(100, 299, [](gps::Point&) {}); },
                                 100,
                                 299,
                                 an_hour_ahead,
                                 {"2026-12-17.kmz", "2026-12-17_1.kmz"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A receiver whose clock is put right by an hour goes on from there: once a few fixes agree
// with each other, they are recorded after a Disconnect mark, and nothing is lost.
// The first 3D fix after 2D ones climbs from no height, not from 0 m: the day's distance, its
// count again at a reopen and the archive's run are the walk's 2 m a second.
TEST_F(DocumentTime, TheFirstHeightAfter2DFixesAddsNoClimbToTheDistance)
{
    for (const gps::Point& fix : heights_from_the_sixth_fix())
        rig_.deliver(*document_, fix);
    ASSERT_NE(document_->track, nullptr);
    const int points = document_->track->point_count();
    const double walked = 2.0 * (points - 1);
    EXPECT_NEAR(document_->run_mark().value, walked, 0.5);
    document_.reset();
    fs::remove(rig_.sandbox.today() / "track.distance");
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_NEAR(document_->run_mark().value, walked, 0.5);
}

TEST_F(DocumentTime, AReceiverTimeThatReallyMovesBackStartsANewLineAfterAFewAgreeingFixes)
{
    const int moving = static_cast<int>(gps::TimeLine::moving_fixes);
    for (int i = 0; i < 100; ++i)
        rig_.deliver(*document_, walk(i));
    for (int i = 100; i < 100 + moving; ++i) {
        rig_.deliver(*document_, dated(walk(i), moved(walk(i).time, -hour)));
        EXPECT_EQ(document_->track->point_count(), i < 99 + moving ? 100 : i + 1);
    }
    for (int i = 100 + moving; i < 300; ++i)
        rig_.deliver(*document_, dated(walk(i), moved(walk(i).time, -hour)));
    EXPECT_EQ(document_->track->point_count(), 300);
    EXPECT_EQ(kinds(), (std::vector<int>{mark_kind_track_begin, mark_kind_disconnect}));
    EXPECT_EQ(indices(), (std::vector<int>{0, 100}));
}

// From the start, every other fix lies 10 km away: the true ones are recorded, all of them, as
// one line.
TEST_F(DocumentTime, EveryTrueFixIsRecordedWhenEveryOtherOneIsFarFromTheStart)
{
    for (int i = 0; i < 300; ++i) {
        gps::Point fix = walk(i);
        if (i % 2 == 1)
            fix.latitude += 10000.0 / gps::metres_per_degree_latitude;
        rig_.deliver(*document_, fix);
    }
    ASSERT_NE(document_->track, nullptr);
    ASSERT_EQ(document_->track->point_count(), 150);
    for (std::int32_t i = 0; i < 150; ++i)
        EXPECT_LT(gps::distance(document_->track->track.point_at(i), walk(2 * i), false), 0.1) << i;
    EXPECT_EQ(kinds(), std::vector<int>{mark_kind_track_begin});
}

// Fixes held off the line that do not agree with each other never move it.
TEST_F(DocumentTime, SpikesThatDisagreeWithEachOtherNeverMoveTheLine)
{
    for (int i = 0; i < 10; ++i)
        rig_.deliver(*document_, walk(i));
    for (int i = 10; i < 20; ++i)
        rig_.deliver(*document_, dated(walk(i), moved(walk(i).time, (i % 2 ? 1 : 2) * hour)));
    rig_.deliver(*document_, walk(20));
    EXPECT_EQ(document_->track->point_count(), 11);
    EXPECT_EQ(kinds(), std::vector<int>{mark_kind_track_begin});
}

} // namespace
