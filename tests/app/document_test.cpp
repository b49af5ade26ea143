// The Document's fix intake, marks, pause and day change, with fixes handed in directly and
// time driven by a fake clock.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "app/document/document.h"
#include "app/document/saved_receiver.h"
#include "app/statistics/track_statistics.h"
#include "app/track/track_folders.h"
#include "app/track/track_import.h"
#include "app/track/track_steps.h"
#include "base/fatal/gluck.h"
#include "base/os/log.h"
#include "base/os/registry.h"
#include "base/zip/zip_reader.h"
#include "gps/geo/geodesy.h"
#include "gps/geo/time_line.h"
#include "gps/nmea/driver_nmea.h"
#include "gps/track/track_reader.h"
#include "platform/text/utf8.h"
#include "tests/app/support/document_rig.h"
#include "tests/app/support/mark_fields.h"
#include "tests/gps/kmz_support.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/log_reader.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utc_time.h"
#include "tests/support/walk_fix.h"

namespace {

using test_support::pump_messages;
namespace fs = std::filesystem;

// Every hint the Document sends.
class HintLog : public Document::View {
public:
    void update(const Hint& hint) override { codes.push_back(hint.code); }
    std::vector<int> take()
    {
        std::vector<int> taken;
        taken.swap(codes);
        return taken;
    }
    std::vector<int> codes;
};

// 2009-01-05 10:00:00 UTC, 20:00 local ten hours east.
DateTime base_time()
{
    return test_support::utc(2009, 1, 5, 10);
}

// A walker going east at 2 m/s: the fix `seconds` after the base time, `seconds` x 2 m east.
gps::Point walk(double seconds)
{
    return test_support::walk_east(base_time(), seconds);
}

constexpr double hour = 3600.0;

// The device time that passes between two fixes `seconds` apart: a receiver that was off, or
// a recorder that was not running, for that long.
std::uint64_t gap_ms(double seconds)
{
    return static_cast<std::uint64_t>(seconds * 1000.0);
}

class DocumentTest : public testing::Test {
protected:
    void deliver(const gps::Point& point, std::uint64_t step_ms = 1000)
    {
        rig_.deliver(*document_, point, step_ms);
    }
    // Fixes of the walk from second first to last, one per second.
    void walk_from(int first, int last)
    {
        for (int i = first; i <= last; ++i)
            deliver(walk(i));
    }
    void advance(std::uint64_t ms)
    {
        rig_.clock.advance(ms);
        pump_messages();
    }
    // Pumps messages in real time until the condition holds or 20 s have passed: the fake
    // clock stands still meanwhile, while receivers on their threads take real time.
    template <class Condition>
    static bool settle(Condition condition)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (pump_messages(); !condition(); pump_messages()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::int32_t points() const { return document_->track ? document_->track->point_count() : -1; }
    std::vector<int> kinds() const { return app_test::mark_kinds(document_->track->marks); }
    std::vector<int> indices() const { return app_test::mark_indices(document_->track->marks); }

    app_test::DocumentRig rig_;
    std::unique_ptr<Document> document_ = std::make_unique<Document>();
    HintLog hints_;
};

// The first fix is taken once the fixes after it agree with it; then all of them are recorded.
TEST_F(DocumentTest, TheFirstAgreeingFixesCreateTodaysFolderAndTrackBeginningWithTrackBegin)
{
    ASSERT_FALSE(std::filesystem::exists(rig_.sandbox.today()));
    const int agreeing = static_cast<int>(gps::TimeLine::moving_fixes);
    walk_from(0, agreeing - 2);
    EXPECT_FALSE(std::filesystem::exists(rig_.sandbox.today()));
    EXPECT_EQ(hints_.take(), std::vector<int>{});
    deliver(walk(agreeing - 1));
    ASSERT_TRUE(std::filesystem::is_directory(rig_.sandbox.today()));
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(points(), agreeing);
    EXPECT_TRUE(document_->track->track.point_at(0).time.equals(walk(0).time));
    EXPECT_EQ(kinds(), std::vector<int>{mark_kind_track_begin});
    EXPECT_EQ(indices(), std::vector<int>{0});
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
    EXPECT_EQ(document_->track->date.hour(), 20);
    std::vector<int> hints{Hint::fix, Hint::track_changed, Hint::track_changed};
    for (int i = 1; i < agreeing; ++i)
        hints.insert(hints.end(), {Hint::fix, Hint::track_changed});
    EXPECT_EQ(hints_.take(), hints);
    // The Track_begin mark was saved at once.
    TrackMarks saved((rig_.sandbox.today() / "track").u16string());
    ASSERT_EQ(saved.marks.size(), 1u);
    EXPECT_EQ(saved.marks[0].kind, mark_kind_track_begin);
    EXPECT_TRUE(saved.has_date());
}

// Five past midnight in Kolkata, 18:35 UTC: the track and its archive take the local date there.
TEST_F(DocumentTest, AFixJustAfterLocalMidnightInAHalfHourZoneDatesTheTrackThatDay)
{
    const test_support::ScopedEnvironment zone("TZ", "Asia/Kolkata");
    for (std::size_t i = 0; i < gps::TimeLine::moving_fixes; ++i)
        deliver(walk(8.5 * hour + 5 * 60 + static_cast<double>(i)));
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(platform::utf16_to_utf8(document_->track->date.to_compact_text()), "20090106T000500");
    EXPECT_TRUE(kmz_file_name(*document_->track).ends_with(u"/2009-01-06.kmz"));
}

TEST_F(DocumentTest, TheWalkAccumulatesItsDistanceInTheTrackBeginMark)
{
    walk_from(0, 10);
    EXPECT_EQ(points(), 11);
    EXPECT_NEAR(document_->run_mark().value, 20.0, 0.05);
    EXPECT_EQ(document_->run_mark().kind, mark_kind_track_begin);
}

// A day of rest and slow movement, laid northward from 46 N 7 E one fix a second: walks at
// 2 m/s, an hour at rest with the receiver reporting speed 0 while its positions jitter by up
// to 3 m each way (as on a table), a slow lift at 0.5 m/s rising 0.2 m a second, a walk at
// 1 m/s, a slow climb at 0.3 m/s rising 0.1 m a second (slower than rest speed) and a walk at
// 0.8 m/s whose receiver leaves its speed out.
class RestDay {
public:
    enum class Leg { walk, rest, slow_lift, slow_walk, slow_climb, walk_without_speed };

    void add(Leg leg, int seconds)
    {
        const double speed = leg == Leg::walk                 ? 2.0
                             : leg == Leg::slow_lift          ? 0.5
                             : leg == Leg::slow_walk          ? 1.0
                             : leg == Leg::slow_climb         ? 0.3
                             : leg == Leg::walk_without_speed ? 0.8
                                                              : 0.0;
        const double rise = leg == Leg::slow_lift ? 0.2 : leg == Leg::slow_climb ? 0.1 : 0.0;
        for (int i = 0; i < seconds; ++i) {
            ++second_;
            north_ += speed;
            altitude_ += rise;
            gps::Point fix = walk(second_);
            fix.longitude = 7.0;
            fix.course = 0.0;
            fix.speed = speed;
            fix.speed_unknown = leg == Leg::walk_without_speed;
            if (fix.speed_unknown)
                fix.speed = 0.0;
            fix.altitude = altitude_;
            fix.latitude = 46.0 + north_ / gps::metres_per_degree_latitude;
            if (leg == Leg::rest) {
                // A fixed sequence of offsets, so that the day is the same each time.
                const double east = 3.0 * std::sin(second_ * 1.7);
                const double north = 3.0 * std::cos(second_ * 2.3);
                fix.latitude += north / gps::metres_per_degree_latitude;
                fix.longitude += east / (gps::metres_per_degree_longitude *
                                         std::cos(46.0 * gps::radians_per_degree));
            }
            fixes.push_back(fix);
        }
        metres_ += seconds * std::hypot(speed, rise);
    }

    // The length of its movement.
    double metres() const { return metres_; }

    std::vector<gps::Point> fixes;

private:
    int second_ = 0;
    double north_ = 0.0;
    double altitude_ = 500.0;
    double metres_ = 0.0;
};

struct RestCase {
    const char* name;
    std::vector<std::pair<RestDay::Leg, int>> legs;
    int stops;
};

class DocumentRestTest : public DocumentTest, public testing::WithParamInterface<RestCase> {
protected:
    // The statistics' total distance of today's track, as the track view walks it.
    double statistics_total() const
    {
        TrackStatistics statistics;
        gps::TrackReader reader(document_->track->track, 1024);
        TrackSteps(document_->track->marks)
            .walk(reader, 0, points(),
                  [&](std::int32_t index, const gps::Point& point, bool joined, double) {
                      statistics.add_point(point, index, joined);
                      return true;
                  });
        return statistics.total_distance;
    }

    // The day's distance that a reopening counts again from the level files, the file that
    // keeps it between two starts lost.
    double recounted_distance()
    {
        document_.reset();
        fs::remove(rig_.sandbox.today() / "track.distance");
        document_ = std::make_unique<Document>();
        document_->open_today_track();
        return document_->track ? document_->run_mark().value : -1.0;
    }

    // The Distance of every run of today's archive, in metres.
    std::vector<double> archived_distances()
    {
        EXPECT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
        const std::string kml =
            kmz_test::entry_text(rig_.sandbox.archive("2009-01-05").u16string(), u"Doc.kml");
        return kmz_test::run_distances(kml, "Distance", "Meter", "Km");
    }
};

// A step that the receiver makes at rest adds no distance, and a stop is marked whether the day
// begins at rest or not; slow movement keeps its distance and makes no stop. The day's distance,
// its recount at a reopen, the archive's run and the statistics all give the movement's length.
TEST_P(DocumentRestTest, AtRestTheJitterAddsNoDistanceAndSlowMovementKeepsIt)
{
    RestDay day;
    for (const auto& [leg, seconds] : GetParam().legs)
        day.add(leg, seconds);
    for (const gps::Point& fix : day.fixes)
        deliver(fix);
    ASSERT_EQ(points(), static_cast<std::int32_t>(day.fixes.size()));
    const std::vector<int> marks = kinds();
    EXPECT_EQ(std::count(marks.begin(), marks.end(), mark_kind_break), GetParam().stops);

    const double distance = document_->run_mark().value;
    EXPECT_NEAR(distance, day.metres(), 5.0);
    EXPECT_NEAR(statistics_total(), distance, 0.5);
    EXPECT_NEAR(recounted_distance(), distance, 0.5);
    const std::vector<double> archived = archived_distances();
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_NEAR(archived[0], distance, 1.0) << "told to the metre";
}

INSTANTIATE_TEST_SUITE_P(
    Days, DocumentRestTest,
    testing::Values(
        RestCase{"RestBetweenTwoWalks",
                 {{RestDay::Leg::walk, 225}, {RestDay::Leg::rest, 3600}, {RestDay::Leg::walk, 225}},
                 1},
        RestCase{
            "ADayThatBeginsAtRest", {{RestDay::Leg::rest, 3600}, {RestDay::Leg::walk, 225}}, 1},
        RestCase{"ASlowLiftAndASlowWalk",
                 {{RestDay::Leg::slow_lift, 600}, {RestDay::Leg::slow_walk, 600}},
                 0},
        RestCase{"ASlowClimbBetweenTwoRests",
                 {{RestDay::Leg::rest, 600},
                  {RestDay::Leg::slow_climb, 1200},
                  {RestDay::Leg::rest, 600},
                  {RestDay::Leg::walk, 60}},
                 2},
        RestCase{"ASlowClimbFromTheStart", {{RestDay::Leg::slow_climb, 1200}}, 0},
        RestCase{"AWalkThatSlowsToAClimb",
                 {{RestDay::Leg::walk, 225}, {RestDay::Leg::slow_climb, 1200}},
                 0},
        RestCase{"AWalkWhoseSpeedIsLeftOut",
                 {{RestDay::Leg::walk, 60},
                  {RestDay::Leg::walk_without_speed, 900},
                  {RestDay::Leg::rest, 600},
                  {RestDay::Leg::walk, 60}},
                 1}),
    [](const testing::TestParamInfo<RestCase>& info) { return std::string(info.param.name); });

// The epoch of second i of the walk as a receiver on the coast sends it: GGA and RMC, its
// height `altitude` as the receiver writes it ("0.0" at sea level).
std::string coastal_epoch(int i, const char* altitude)
{
    const double east = 2.0 * i;
    const double minutes =
        60.0 * east / (gps::metres_per_degree_longitude * std::cos(46.0 * gps::radians_per_degree));
    char time[16];
    char longitude[16];
    std::snprintf(time, sizeof time, "1000%02d.00", i);
    std::snprintf(longitude, sizeof longitude, "007%08.5f", minutes);
    const std::string place = std::string("4600.00000,N,") + longitude + ",E";
    return nmea_test::sentence(std::string("GPGGA,") + time + "," + place + ",1,07,1.0," +
                               altitude + ",M,47.3,M,,") +
           nmea_test::sentence(std::string("GPRMC,") + time + ",A," + place +
                               ",3.9,90.0,050109,,,A");
}

// A walk along the coast whose receiver gives its height as 0.0 m, one epoch of it a spike to
// 3,000 m, read by the receiver's driver: the receiver said 0.0, a height, so the spike is held,
// the true fixes after it are recorded and no gap is marked.
TEST_F(DocumentTest, AHeightSpikeOnACoastalWalkIsHeldAndTheWalkGoesOn)
{
    gps::DriverNMEA receiver(document_.get());
    // The epoch after the last closes it.
    for (int i = 0; i <= 12; ++i) {
        rig_.clock.advance(1000);
        const std::string epoch = coastal_epoch(i, i == 6 ? "3000.0" : "0.0");
        receiver.process_bytes(epoch.data(), epoch.size());
    }
    ASSERT_EQ(points(), 11);
    for (std::int32_t i = 0; i < points(); ++i)
        EXPECT_EQ(document_->track->track.point_at(i).altitude, 0.0) << i;
    EXPECT_EQ(kinds(), std::vector<int>{mark_kind_track_begin});
    EXPECT_NEAR(document_->run_mark().value, 22.0, 0.1) << "the walk's 2 m a second, the spike's "
                                                           "step left out";
}

// A receiver whose fixes are recorded reports a position to the views, whatever sentences
// bring its fixes: the last state hint is hint 3 and the last fix stays shown.
TEST_F(DocumentTest, AReceiverWhoseFixesAreRecordedReportsAPosition)
{
    for (const char* log : {"haicom-305N.log", "rmc-only.log", "garmin-no-gga.log"}) {
        SCOPED_TRACE(log);
        document_->close_track();
        hints_.take();
        gps::DriverNMEA receiver(document_.get());
        const std::string stream = nmea_test::read_file(nmea_test::log_path(log));
        for (std::size_t at = 0; at < stream.size(); at += 200) {
            rig_.clock.advance(100);
            receiver.process_bytes(stream.data() + at,
                                   std::min<std::size_t>(200, stream.size() - at));
        }
        ASSERT_GT(points(), 0);
        std::vector<int> states;
        for (const int hint : hints_.take())
            if (hint == Hint::position || hint == Hint::no_position)
                states.push_back(hint);
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), Hint::position);
        EXPECT_TRUE(document_->has_recent_fix());
    }
}

TEST_F(DocumentTest, InvalidAndImplausibleFixesAreDroppedWithoutHint)
{
    walk_from(0, 2);
    hints_.take();
    gps::Point few_satellites = walk(3);
    few_satellites.satellites = 2;
    gps::Point poor_hdop = walk(3);
    poor_hdop.hdop = 9.0;
    gps::Point empty;
    empty.time = walk(3).time;
    gps::Point leap = walk(3);
    leap.latitude += 0.01; // a kilometre in a second
    for (const gps::Point& point : {few_satellites, poor_hdop, empty, leap})
        deliver(point);
    EXPECT_TRUE(hints_.codes.empty());
    EXPECT_EQ(points(), 3);
    deliver(walk(3));
    EXPECT_EQ(points(), 4);
}

TEST_F(DocumentTest, PausedFixesAreAnnouncedOnly)
{
    walk_from(0, 2);
    document_->set_paused(false);
    EXPECT_TRUE(document_->paused);
    EXPECT_EQ(hints_.take().back(), Hint::track_changed);
    const auto recent = document_->recorder.recent;
    walk_from(3, 6);
    EXPECT_EQ(hints_.take(), (std::vector<int>(4, Hint::fix)));
    EXPECT_EQ(points(), 3);
    ASSERT_EQ(document_->recorder.recent.size(), recent.size());
    EXPECT_TRUE(document_->recorder.recent.back().time.equals(recent.back().time));
    document_->set_paused(true);
    EXPECT_FALSE(document_->paused);
    deliver(walk(7));
    EXPECT_EQ(points(), 4);
}

// A pause of 28 s, shorter than a gap: the walk goes on meanwhile, and the first fix recorded
// after it begins a run of its own, so neither the day's distance nor the archive's lines step
// across the pause.
TEST_F(DocumentTest, APauseUnderAMinuteEndsTheArchivesLine)
{
    walk_from(0, 20);
    document_->set_paused(false);
    walk_from(21, 48);
    document_->set_paused(true);
    walk_from(49, 60);
    EXPECT_EQ(kinds(), (std::vector<int>{mark_kind_track_begin, mark_kind_disconnect}));
    EXPECT_EQ(indices(), (std::vector<int>{0, 21}));
    EXPECT_NEAR(document_->run_mark().value, 2.0 * (20 + 11), 0.05);

    ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
    const std::string kml =
        kmz_test::entry_text(rig_.sandbox.archive("2009-01-05").u16string(), u"Doc.kml");
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(kml.c_str()));
    std::vector<std::size_t> lines;
    for (pugi::xml_node placemark : document.child("kml").child("Document").children("Placemark")) {
        if (placemark.child("LineString").empty())
            continue;
        std::istringstream in(placemark.child("LineString").child_value("coordinates"));
        std::size_t vertices = 0;
        for (std::string triple; in >> triple;)
            ++vertices;
        lines.push_back(vertices);
    }
    EXPECT_EQ(lines, (std::vector<std::size_t>{21, 12}));
}

struct PauseCase {
    const char* name;
    std::uint64_t paused_ms;
    bool driver_kept;
};

class DocumentPauseTest : public DocumentTest, public testing::WithParamInterface<PauseCase> {};

TEST_P(DocumentPauseTest, PauseKeepsTheReceiverFor300Seconds)
{
    save_gps_settings(gps::PortSettings(u"COM7:", 4800, false));
    auto installed = std::make_unique<app_test::FakeDriver>();
    gps::Driver* const original = installed.get();
    document_->driver = std::move(installed);
    document_->set_paused(false);
    advance(GetParam().paused_ms);
    const std::vector<int> while_paused = hints_.take();
    if (GetParam().driver_kept) {
        EXPECT_EQ(document_->driver.get(), original);
        EXPECT_EQ(while_paused, std::vector<int>{Hint::track_changed});
    } else {
        EXPECT_EQ(document_->driver, nullptr);
        EXPECT_EQ(while_paused, (std::vector<int>{Hint::track_changed, Hint::no_position}));
    }
    document_->set_paused(true);
    ASSERT_NE(document_->driver, nullptr);
    EXPECT_EQ(document_->driver.get() == original, GetParam().driver_kept);
    EXPECT_FALSE(document_->pause_timer.is_active());
    // A resumed recording is not switched off later.
    advance(400000);
    EXPECT_NE(document_->driver, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pauses, DocumentPauseTest,
                         testing::Values(PauseCase{"ResumedAfter299s", 299000, true},
                                         PauseCase{"ResumedAfter300s", 300000, false},
                                         PauseCase{"ResumedAfter20min", 1200000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, ResumeWithNothingSavedLeavesNoDriver)
{
    document_->set_paused(false);
    advance(300000);
    document_->set_paused(true);
    EXPECT_EQ(document_->driver, nullptr);
    EXPECT_FALSE(document_->paused);
}

// A driver of the Document's own whose port was lost gives way to a new one on the saved
// receiver every 5 s while none opens its port (here the saved port never exists). A driver
// that the GPS set-up holds, one that the user chose in its place, a chosen driver that never
// opened its port and a pause are left as they are; a lost driver given back by the set-up is
// renewed.
TEST_F(DocumentTest, ALostPortIsRenewedFromTheSavedReceiverEveryFiveSeconds)
{
    const std::u16string port = (rig_.sandbox.app() / "no-receiver").u16string();
    save_gps_settings(gps::PortSettings(port, 4800, false));
    const auto drivers_made = [&] { return static_cast<std::size_t>(document_->renewals()); };
    // Five seconds, then until the driver made meanwhile, if any, gave up on its port.
    const auto tick = [&] {
        const std::size_t made = drivers_made();
        advance(Document::reconnect_seconds * 1000);
        for (int i = 0; i < 1000 && drivers_made() > made && document_->driver &&
                        document_->driver->get_state() != GpsState::NO_GPS;
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pump_messages();
        }
    };
    struct Case {
        const char* name;
        bool port_lost;
        std::function<void(std::unique_ptr<gps::Driver>&)> meanwhile;
        int made;
    };
    std::unique_ptr<gps::Driver> held;
    const std::vector<Case> cases = {
        {"its own", true, [](auto&) {}, 2},
        {"paused", true, [&](auto&) { document_->set_paused(false); }, 2},
        {"never opened", false, [](auto&) {}, 0},
        {"held by the set-up", true, [&](auto& driver) { held = std::move(driver); }, 0},
        {"another chosen", true,
         [&](auto&) { document_->use_driver(std::make_unique<app_test::FakeDriver>()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lost = std::make_unique<app_test::FakeDriver>();
        lost->state = GpsState::NO_GPS;
        lost->port_lost = c.port_lost;
        document_->use_driver(nullptr);
        document_->driver = std::move(lost);
        document_->on_gps_change(*document_->driver, GpsState::POSITION);
        c.meanwhile(document_->driver);
        const gps::Driver* const before = document_->driver.get();
        const std::size_t made = drivers_made();
        hints_.take();
        tick();
        tick();
        EXPECT_EQ(drivers_made() - made, static_cast<std::size_t>(c.made));
        if (c.made == 0)
            EXPECT_EQ(document_->driver.get(), before);
        else
            EXPECT_EQ(hints_.take().back(), Hint::no_position) << "the picture shows NO_GPS";
        EXPECT_EQ(document_->paused, std::string(c.name) == "paused");
        document_->set_paused(true);
    }
    document_->use_driver(std::move(held));
    const std::size_t made = drivers_made();
    tick();
    EXPECT_EQ(drivers_made() - made, 1u) << "the set-up gave the lost driver back";
}

// A receiver switched on after the start (a Bluetooth receiver turned on at the lift, a USB
// one plugged in later): the saved port does not exist when the driver is made. The state
// picture shows NO_GPS, and once the port appears the next renewal records its fixes.
TEST_F(DocumentTest, ASavedReceiverSwitchedOnAfterTheStartIsRecordedOnceItsPortAppears)
{
    const fs::path port = rig_.sandbox.app() / "receiver";
    save_gps_settings(gps::PortSettings(port.u16string(), 57600, false));
    document_->create_driver();
    ASSERT_TRUE(settle(
        [&] { return document_->driver && document_->driver->get_state() == GpsState::NO_GPS; }));
    EXPECT_EQ(hints_.take().back(), Hint::no_position) << "the picture shows NO_GPS";

    const test_support::ReplayPeer receiver("haicom-305N.log",
                                            {"--rate", "50", "--loop", "--link", port.string()});
    ASSERT_TRUE(settle([&] { return fs::exists(port); }));
    advance(Document::reconnect_seconds * 1000);
    EXPECT_TRUE(settle([&] { return points() > 0; }))
        << "the receiver is recorded once its port is there";
}

// The last fix before the receiver's port goes (the replay's log ends, its terminal closes)
// has no next epoch to close it; it is recorded all the same.
TEST_F(DocumentTest, TheLastFixBeforeThePortIsLostIsRecorded)
{
    // The log's fixes as a receiver that went on would give them: a later sentence closes the
    // last epoch.
    const std::string log =
        nmea_test::read_file(nmea_test::log_path("haicom-305N.log")) +
        nmea_test::sentence("GPRMC,235959.00,V,4134.498,N,09345.033,W,0.0,0.0,080407,,,N");
    nmea_test::Recorder whole;
    gps::DriverNMEA reference(&whole);
    reference.process_bytes(log.data(), log.size());
    ASSERT_FALSE(whole.points.empty());

    // Served once the Document listens at the saved speed: what it sends before is flushed
    // by the port's opening, and a loaded machine may open it after the whole log was sent.
    const test_support::ReplayPeer receiver("haicom-305N.log",
                                            {"--rate", "3000", "--baud", "57600"});
    save_gps_settings(gps::PortSettings(receiver.port(), 57600, false));
    document_->create_driver();
    ASSERT_TRUE(settle([&] { return document_->driver && document_->driver->lost_its_port(); }));
    ASSERT_GT(points(), 0);
    gps::Point last;
    ASSERT_TRUE(document_->track->track.get_point(points() - 1, last));
    EXPECT_EQ(last.time.ticks() / DateTime::ticks_per_second,
              whole.points.back().time.ticks() / DateTime::ticks_per_second);
}

// A receiver that stays away: the renewal's retries tell the log of the first failed reopen,
// and then nothing more while they keep failing, whether the port was lost or never there.
TEST_F(DocumentTest, RetriesOfAnAbsentOrLostPortWriteAFewLinesAMinute)
{
    // Switched off again however the test ends: a log left on goes on writing into this test's
    // folder, and the next test that switches it on finds nothing in its own.
    struct LogSwitch {
        LogSwitch() { set(1); }
        ~LogSwitch() { set(0); }
        static void set(std::uint32_t on)
        {
            os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", on);
        }
    } log_on;
    const auto lines = [] {
        os::log().flush();
        return test_support::occurrences(test_support::log_text_utf8(), "\n");
    };
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "lost" : "absent");
        std::unique_ptr<test_support::ReplayPeer> receiver;
        std::u16string port = (rig_.sandbox.app() / "no-receiver").u16string();
        if (lost) {
            receiver = std::make_unique<test_support::ReplayPeer>(
                "haicom-305N.log", std::vector<std::string>{"--rate", "50", "--loop"});
            port = receiver->port();
        }
        save_gps_settings(gps::PortSettings(port, 57600, false));
        document_->create_driver();
        if (lost) {
            ASSERT_TRUE(
                settle([&] { return document_->driver->get_state() >= GpsState::NO_DATA; }));
            receiver->stop();
        }
        ASSERT_TRUE(settle([&] { return document_->driver->get_state() == GpsState::NO_GPS; }));
        const std::size_t before = lines();
        for (int retry = 1; retry <= 12; ++retry) {
            advance(Document::reconnect_seconds * 1000);
            ASSERT_EQ(document_->renewals(), retry);
            ASSERT_TRUE(settle([&] {
                return document_->driver && document_->driver->get_state() == GpsState::NO_GPS;
            }));
        }
        EXPECT_LE(lines() - before, 10u) << test_support::log_text_utf8();
        EXPECT_EQ(hints_.take().back(), Hint::no_position);
    }
}

TEST_F(DocumentTest, StateChangesGiveHint3OnlyWithAPositionAndNoDriverHint2)
{
    const GpsState states[] = {GpsState::UNKNOWN, GpsState::NO_GPS, GpsState::NO_DATA,
                               GpsState::NO_POSITION, GpsState::POSITION};
    for (const GpsState state : states) {
        rig_.driver.state = state;
        document_->on_gps_change(rig_.driver, GpsState::UNKNOWN);
    }
    document_->announce_gps_state(nullptr);
    EXPECT_EQ(hints_.take(), (std::vector<int>{2, 2, 2, 2, 3, 2}));
}

TEST_F(DocumentTest, StateChangesAreLoggedWithBothIdentities)
{
    const std::u16string log_key = u"HKEY_CURRENT_USER\\Software\\Ostrel";
    ASSERT_TRUE(os::registry_write_dword(log_key, u"Log", 1));
    rig_.driver.state = GpsState::POSITION;
    document_->on_gps_change(rig_.driver, GpsState::NO_DATA);
    os::log().flush();
    ASSERT_TRUE(os::registry_write_dword(log_key, u"Log", 0));
    os::log().flush();
    const std::string ids = std::to_string(reinterpret_cast<std::uintptr_t>(document_.get())) +
                            " " + std::to_string(reinterpret_cast<std::uintptr_t>(&rig_.driver)) +
                            "\n";
    const std::string log = test_support::log_text_utf8();
    EXPECT_NE(log.find("Document::on_gps_change " + ids), std::string::npos) << log;
}

struct MarkCase {
    const char* name;
    std::int32_t kind;
    bool track_changed;
    std::int32_t pushpin_state;
};

class DocumentMarkTest : public DocumentTest, public testing::WithParamInterface<MarkCase> {};

TEST_P(DocumentMarkTest, AddedMarkIsSavedAtTheNextPointsIndex)
{
    walk_from(0, 4);
    hints_.take();
    document_->add_mark(u"note", GetParam().kind, 1.5);
    EXPECT_EQ(hints_.take(), GetParam().track_changed ? std::vector<int>{Hint::track_changed}
                                                      : std::vector<int>{});
    EXPECT_EQ(document_->recorder.pushpin_state, GetParam().pushpin_state);
    TrackMarks saved((rig_.sandbox.today() / "track").u16string());
    ASSERT_EQ(saved.marks.size(), 2u);
    EXPECT_EQ(saved.marks[1].kind, GetParam().kind);
    EXPECT_EQ(saved.marks[1].index, 5);
    EXPECT_EQ(saved.marks[1].name, u"note");
    EXPECT_EQ(saved.marks[1].value, 1.5);
    // The level files were flushed with the marks.
    EXPECT_EQ(rig_.sandbox.points_on_disk(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DocumentMarkTest,
                         testing::Values(MarkCase{"Break", mark_kind_break, false, 0},
                                         MarkCase{"Disconnect", mark_kind_disconnect, true, 0},
                                         MarkCase{"Pass", mark_kind_pass, true, 0},
                                         MarkCase{"Pushpin", mark_kind_pushpin, true, 1},
                                         MarkCase{"TrackBegin", mark_kind_track_begin, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, AddMarkWithoutTrackDoesNothing)
{
    document_->add_mark(u"", mark_kind_pushpin, 0.0);
    EXPECT_EQ(document_->track, nullptr);
    EXPECT_TRUE(hints_.codes.empty());
    EXPECT_EQ(document_->recorder.pushpin_state, 0);
    EXPECT_FALSE(std::filesystem::exists(rig_.sandbox.today()));
}

TEST_F(DocumentTest, SavedMarksAreSortedAndGiveTheRecorderItsPositions)
{
    walk_from(0, 2);
    StoredTrack& track = *document_->track;
    track.marks.push_back(Mark(u"", 2, mark_kind_pass, 4.0, true));
    track.marks.push_back(Mark(u"", 1, mark_kind_break, 30.0, true));
    track.marks.push_back(Mark(u"", 1, mark_kind_pass, 7.0, true));
    track.marks.push_back(Mark(u"", 0, mark_kind_break, 10.0, true));
    document_->save_marks();
    // Stable by index: TB(0) Break(0) Break(1) Pass(1) Pass(2).
    EXPECT_EQ(indices(), (std::vector<int>{0, 0, 1, 1, 2}));
    EXPECT_EQ(kinds(), (std::vector<int>{6, 2, 2, 4, 4}));
    EXPECT_EQ(document_->recorder.run_position, 0);
    EXPECT_EQ(document_->recorder.break_position, 2);
    EXPECT_EQ(document_->recorder.pass_position, 4);
    EXPECT_EQ(document_->stop_mark().value, 30.0);
    EXPECT_EQ(document_->pass_mark().value, 4.0);
    EXPECT_EQ(document_->run_mark().kind, mark_kind_track_begin);
}

TEST_F(DocumentTest, MissingMarksGiveTheEmptyMarkWhichForgetsChanges)
{
    for (Mark& (Document::*lookup)() :
         {&Document::run_mark, &Document::pass_mark, &Document::stop_mark}) {
        Mark& mark = (document_.get()->*lookup)();
        EXPECT_EQ(mark.kind, 0);
        EXPECT_EQ(mark.index, 0);
        EXPECT_EQ(mark.value, 0.0);
        EXPECT_TRUE(mark.checked);
        mark.value = 99.0;
        mark.name = u"changed";
        mark.checked = false;
    }
    walk_from(0, 2);
    // No Break and no Pass yet: their positions are the mark count.
    EXPECT_EQ(document_->recorder.break_position, 1);
    Mark& stop = document_->stop_mark();
    EXPECT_EQ(stop.value, 0.0);
    EXPECT_EQ(stop.name, u"");
    stop.value = 120.0;
    EXPECT_EQ(document_->pass_mark().value, 0.0);
    ASSERT_EQ(document_->track->marks.size(), 1u);
    document_->save_marks();
    EXPECT_EQ(TrackMarks((rig_.sandbox.today() / "track").u16string()).marks.size(), 1u);
}

struct DayChangeCase {
    const char* name;
    // The mark added before the last fix of the first day (kind 0: none), and after it.
    std::int32_t kind_before_last_fix;
    std::int32_t kind_after_last_fix;
    // Seconds after the base time of the next fix (the base is 20:00 local).
    double next_fix;
    bool new_track;
};

class DocumentDayChangeTest : public DocumentTest,
                              public testing::WithParamInterface<DayChangeCase> {};

TEST_P(DocumentDayChangeTest, FixOfAnotherDayAfterABreakStartsANewTrack)
{
    walk_from(0, 2);
    if (GetParam().kind_before_last_fix)
        document_->add_mark(u"", GetParam().kind_before_last_fix, 0.0);
    deliver(walk(3));
    if (GetParam().kind_after_last_fix)
        document_->add_mark(u"", GetParam().kind_after_last_fix, 0.0);
    const std::size_t marks_before = document_->track->marks.size();
    deliver(walk(GetParam().next_fix), gap_ms(GetParam().next_fix - 3));
    ASSERT_NE(document_->track, nullptr);
    if (GetParam().new_track) {
        EXPECT_TRUE(std::filesystem::exists(rig_.sandbox.archive("2009-01-05")));
        EXPECT_EQ(points(), 1);
        EXPECT_EQ(kinds(), std::vector<int>{mark_kind_track_begin});
        EXPECT_EQ(indices(), std::vector<int>{0});
        EXPECT_EQ(date_text(document_->track->date), u"2009-01-06");
        EXPECT_EQ(document_->recorder.recent.size(), 1u);
        EXPECT_EQ(rig_.sandbox.points_on_disk(), 0u);
    } else {
        EXPECT_FALSE(std::filesystem::exists(rig_.sandbox.track_folder()));
        EXPECT_EQ(points(), 5);
        EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
        EXPECT_GE(document_->track->marks.size(), marks_before);
        EXPECT_EQ(document_->track->marks.front().kind, mark_kind_track_begin);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentDayChangeTest,
    testing::Values(
        // 14:30 UTC is 00:30 of the next local day.
        DayChangeCase{"DisconnectAtTheEndNextDay", 0, mark_kind_disconnect, 4.5 * hour, true},
        DayChangeCase{"PushpinAtTheEndNextDay", 0, mark_kind_pushpin, 4.5 * hour, true},
        DayChangeCase{"BreakAtTheEndNextDay", 0, mark_kind_break, 4.5 * hour, true},
        DayChangeCase{"DisconnectBeforeTheLastPointNextDay", mark_kind_disconnect, 0, 4.5 * hour,
                      false},
        DayChangeCase{"OnlyTrackBeginNextDay", 0, 0, 4.5 * hour, false},
        DayChangeCase{"DisconnectAtTheEndSameDay", 0, mark_kind_disconnect, 3.5 * hour, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, ARecordingRunningPastMidnightStaysOneTrack)
{
    const double before_midnight = 4.0 * hour - 2;
    for (int i = 0; i < 5; ++i)
        deliver(walk(before_midnight + i));
    EXPECT_EQ(points(), 5);
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
    EXPECT_FALSE(std::filesystem::exists(rig_.sandbox.track_folder()));
}

TEST_F(DocumentTest, DayChangeWhoseArchiveFailsKeepsRecordingIntoTheOldTrack)
{
    // A file where the track folder should be: the archive cannot be written.
    std::ofstream(rig_.sandbox.track_folder()) << "in the way";
    walk_from(0, 3);
    document_->add_mark(u"", mark_kind_disconnect, 0.0);
    deliver(walk(4.5 * hour), gap_ms(4.5 * hour - 3));
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(points(), 5);
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
    EXPECT_EQ(kinds(), (std::vector<int>{mark_kind_track_begin, mark_kind_disconnect}));
    document_.reset();
    EXPECT_EQ(StoredTrack((rig_.sandbox.today() / "track").u16string()).point_count(), 5);
}

// Level 5 of today's track turned into a folder, so that it cannot be opened (root ignores
// file modes, a folder in the file's place stops everyone).
void block_level_five(const app_test::DocumentSandbox& sandbox)
{
    std::filesystem::remove(sandbox.today() / "track.5");
    std::filesystem::create_directory(sandbox.today() / "track.5");
}

void unblock_level_five(const app_test::DocumentSandbox& sandbox)
{
    std::filesystem::remove(sandbox.today() / "track.5");
}

// Level-0 points of the track stored in a day's archive.
std::uintmax_t points_in_archive(const app_test::DocumentSandbox& sandbox, const std::string& day)
{
    const std::filesystem::path out = sandbox.app() / "extracted";
    std::filesystem::create_directories(out);
    ZipReader zip(sandbox.archive(day).u16string());
    if (!zip.extract(u"track.0", out.u16string()))
        return 0;
    return std::filesystem::file_size(out / "track.0") / 32;
}

TEST_F(DocumentTest, DayChangeWhoseFilesCannotBeEmptiedKeepsTheOldTrackAndRetriesAtEachFix)
{
    walk_from(0, 3);
    document_->add_mark(u"", mark_kind_disconnect, 0.0);
    block_level_five(rig_.sandbox);
    deliver(walk(4.5 * hour), gap_ms(4.5 * hour - 3));
    ASSERT_NE(document_->track, nullptr);
    EXPECT_TRUE(std::filesystem::exists(rig_.sandbox.archive("2009-01-05")));
    EXPECT_EQ(points(), 5);
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
    EXPECT_EQ(kinds(), (std::vector<int>{mark_kind_track_begin, mark_kind_disconnect}));

    deliver(walk(4.5 * hour + 1));
    EXPECT_EQ(points(), 6);
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");

    unblock_level_five(rig_.sandbox);
    deliver(walk(4.5 * hour + 2));
    EXPECT_EQ(points(), 1);
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-06");
    EXPECT_EQ(kinds(), std::vector<int>{mark_kind_track_begin});
    EXPECT_EQ(points_in_archive(rig_.sandbox, "2009-01-05"), 6u);
    deliver(walk(4.5 * hour + 3));
    EXPECT_EQ(points(), 2);
}

// Files left in today's folder without a track object, undated and with a level that does not
// open, are never emptied for a new track: they are opened as at a start, dated from their first
// point, and take the day's fixes.
TEST_F(DocumentTest, UndatedLeftoverFilesThatCannotBeEmptiedLoseNothing)
{
    {
        std::filesystem::create_directories(rig_.sandbox.today());
        gps::Track leftover((rig_.sandbox.today() / "track").u16string());
        for (int i = 0; i < 3; ++i)
            leftover.append(walk(i), false);
    }
    block_level_five(rig_.sandbox);
    walk_from(100, 99 + static_cast<int>(gps::TimeLine::moving_fixes));
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
    EXPECT_EQ(points(), 3 + static_cast<int>(gps::TimeLine::moving_fixes));

    unblock_level_five(rig_.sandbox);
    deliver(walk(100 + static_cast<int>(gps::TimeLine::moving_fixes)));
    EXPECT_EQ(points(), 4 + static_cast<int>(gps::TimeLine::moving_fixes));
    EXPECT_EQ(kinds(), (std::vector<int>{mark_kind_track_begin, mark_kind_disconnect}));
    EXPECT_EQ(indices(), (std::vector<int>{0, 3}));
    for (const int i : {0, 1, 2})
        EXPECT_TRUE(document_->track->track.point_at(i).time.equals(walk(i).time)) << i;
}

struct FlushCase {
    const char* name;
    // Fixes after the first ones, which begin the line; the fake clock moves step_ms before
    // each.
    int fixes;
    std::uint64_t step_ms;
    std::uintmax_t on_disk;
};

class DocumentFlushTest : public DocumentTest, public testing::WithParamInterface<FlushCase> {};

TEST_P(DocumentFlushTest, LevelFilesAreFlushedOnceAMinutePassedSinceTheLastFlush)
{
    // The Track_begin mark of the line's first fixes flushed the level files.
    const int first = static_cast<int>(gps::TimeLine::moving_fixes);
    walk_from(0, first - 1);
    ASSERT_EQ(rig_.sandbox.points_on_disk(), 0u);
    for (int i = first; i < first + GetParam().fixes; ++i)
        deliver(walk(i), GetParam().step_ms);
    EXPECT_EQ(points(), first + GetParam().fixes);
    EXPECT_EQ(rig_.sandbox.points_on_disk(), GetParam().on_disk);
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentFlushTest,
                         testing::Values(FlushCase{"EverySecondFor60s", 60, 1000, 0},
                                         FlushCase{"EverySecondFor61s", 61, 1000, 64},
                                         FlushCase{"EverySecondFor150s", 150, 1000, 125},
                                         FlushCase{"NextFix59sLater", 1, 59000, 0},
                                         FlushCase{"NextFix61sLater", 1, 61000, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fatal box's OK ends the process at once: the fixes since the last flush reach the level
// files before the box shows.
TEST_F(DocumentTest, AFatalReportFlushesTodaysTrackBeforeItsBox)
{
    walk_from(0, 30);
    ASSERT_EQ(rig_.sandbox.points_on_disk(), 0u);
    EXPECT_EXIT(Gluck(u"report_no_form", u"Skin file {dialogs.skin} has no form {GPSSettings}"),
                testing::ExitedWithCode(3), "has no form");
    EXPECT_EQ(rig_.sandbox.points_on_disk(), 31u);
}

TEST_F(DocumentTest, CloseTrackArchivesUnderTheFirstFreeNameAndEmptiesToday)
{
    walk_from(0, 5);
    hints_.take();
    EXPECT_EQ(document_->close_track(), ExportResult::exported);
    EXPECT_EQ(document_->track, nullptr);
    EXPECT_TRUE(std::filesystem::exists(rig_.sandbox.archive("2009-01-05")));
    EXPECT_TRUE(std::filesystem::is_empty(rig_.sandbox.today()));
    EXPECT_TRUE(document_->recorder.recent.empty());
    EXPECT_EQ(hints_.take(), std::vector<int>{Hint::track_changed});
    // The next fix, ten minutes on, begins a new track.
    deliver(walk(600), gap_ms(595));
    EXPECT_EQ(points(), 1);
    EXPECT_EQ(kinds(), std::vector<int>{mark_kind_track_begin});
    walk_from(601, 602);
    EXPECT_EQ(document_->close_track(), ExportResult::exported);
    EXPECT_TRUE(std::filesystem::exists(rig_.sandbox.archive("2009-01-05_1")));
    EXPECT_EQ(document_->close_track(), ExportResult::nothing_to_do);
}

TEST_F(DocumentTest, ReopenedTrackGetsADisconnectMarkAndItsPushpinBack)
{
    walk_from(0, 3);
    document_->add_mark(u"here", mark_kind_pushpin, 0.0);
    walk_from(4, 6);
    document_.reset();
    document_ = std::make_unique<Document>();
    HintLog hints;
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(points(), 7);
    EXPECT_EQ(kinds(),
              (std::vector<int>{mark_kind_track_begin, mark_kind_pushpin, mark_kind_disconnect}));
    EXPECT_EQ(indices(), (std::vector<int>{0, 4, 7}));
    EXPECT_EQ(document_->recorder.pushpin_state, RecorderState::pushpin_at);
    EXPECT_NEAR(document_->recorder.pushpin_point.latitude, walk(4).latitude, 1e-6);
    EXPECT_NEAR(document_->recorder.pushpin_point.longitude, walk(4).longitude, 1e-6);
    EXPECT_EQ(hints.codes, std::vector<int>{Hint::track_changed});
    EXPECT_TRUE(document_->is_new_track_due(to_local_time(walk(4.5 * hour).time)));
    EXPECT_FALSE(document_->is_new_track_due(to_local_time(walk(3.5 * hour).time)));
}

// A killed recorder leaves today's files as its last flush left them: its marks file as its
// last save of the marks wrote it, its level files with the points flushed so far.
class KilledRecorder {
public:
    explicit KilledRecorder(const fs::path& today) : today_(today)
    {
        fs::remove_all(left_);
        fs::copy(today_, left_, fs::copy_options::recursive);
    }
    // Once the Document that ran is gone, its files are those it left.
    void restore() const
    {
        fs::remove_all(today_);
        fs::copy(left_, today_, fs::copy_options::recursive);
    }

private:
    fs::path today_;
    fs::path left_ = today_.parent_path() / "left";
};

struct DistanceCase {
    const char* name;
    // Seconds of the walk recorded before the kill, by life of the recorder: each life after
    // the first reopens today's track; a life ends normally, the last one by a kill.
    std::vector<std::vector<int>> lives;
    // Steps between the points that reached the disk that the recorder does not count: across a
    // gap, or onto the first point after a restart. Each other step is 2 m.
    int breaks;
    bool side_file_lost = false;
};

class DocumentDistanceTest : public DocumentTest,
                             public testing::WithParamInterface<DistanceCase> {};

// The day's distance after a kill is the length of what the level files hold, counted as the
// recorder counts it: no step across a gap of more than a minute, nor onto the first point
// after a restart.
TEST_P(DocumentDistanceTest, TheDaysDistanceAfterAKillIsTheLengthOfWhatIsRecorded)
{
    const DistanceCase& c = GetParam();
    for (std::size_t life = 0; life < c.lives.size(); ++life) {
        if (life > 0) {
            document_.reset();
            document_ = std::make_unique<Document>();
            document_->open_today_track();
        }
        for (int second : c.lives[life])
            deliver(walk(second), gap_ms(1.0));
    }
    const KilledRecorder killed(rig_.sandbox.today());
    const std::uintmax_t on_disk = rig_.sandbox.points_on_disk();
    document_.reset();
    killed.restore();
    if (c.side_file_lost)
        fs::remove(rig_.sandbox.today() / "track.distance");

    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    ASSERT_EQ(static_cast<std::uintmax_t>(points()), on_disk);
    const double length = 2.0 * (static_cast<double>(on_disk) - 1.0 - c.breaks);
    EXPECT_NEAR(document_->run_mark().value, length, 0.05);
    // The marks file takes it at once.
    TrackMarks saved((rig_.sandbox.today() / "track").u16string());
    ASSERT_FALSE(saved.marks.empty());
    EXPECT_NEAR(saved.marks[0].value, length, 0.05);
}

std::vector<int> seconds(int first, int last)
{
    std::vector<int> all;
    for (int i = first; i <= last; ++i)
        all.push_back(i);
    return all;
}

// Fixes come once a second and the level files are flushed once a minute has passed since the
// last flush, and when the marks are saved; each kill comes after a flush.
INSTANTIATE_TEST_SUITE_P(
    Kills, DocumentDistanceTest,
    testing::Values(DistanceCase{"KilledAfterAFlush", {seconds(0, 100)}, 0},
                    DistanceCase{"KilledAfterTwoFlushes", {seconds(0, 150)}, 0},
                    DistanceCase{"AGapInTheWalk",
                                 {[] {
                                     std::vector<int> walk = seconds(0, 50);
                                     for (int i : seconds(120, 250))
                                         walk.push_back(i);
                                     return walk;
                                 }()},
                                 1},
                    DistanceCase{"KilledInTheSecondLife", {seconds(0, 30), seconds(40, 120)}, 1},
                    DistanceCase{"KilledInTheThirdLifeWithTheSideFileLost",
                                 {seconds(0, 30), seconds(40, 120), seconds(130, 200)},
                                 2,
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// Pushpins set with no track to pin them on wait for the first fix in today's folder: an exit
// (or a crash) before it loses none, and the first fix after the restart pins them, once.
TEST_F(DocumentTest, PushpinsWaitingForTheFirstFixSurviveAnExit)
{
    const auto pushpins_at = [](const StoredTrack& track) {
        std::vector<std::pair<std::u16string, int>> found;
        for (const Mark& mark : track.marks) {
            if (mark.kind == mark_kind_pushpin)
                found.emplace_back(mark.name, mark.index);
        }
        return found;
    };
    const std::vector<std::pair<std::u16string, int>> pinned{{u"at the hut", 0}};
    const int agreeing = static_cast<int>(gps::TimeLine::moving_fixes);
    const struct {
        const char* what;
        bool track_before;
    } cases[] = {{"before the day's first fix", false}, {"after New", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.track_before) {
            walk_from(0, 5);
            ASSERT_EQ(document_->close_track(), ExportResult::exported);
        }
        document_->open_today_track();
        ASSERT_EQ(document_->track, nullptr);
        document_->add_pushpin(u"at the hut", document_->pushpin_place());
        document_.reset();

        document_ = std::make_unique<Document>();
        document_->open_today_track();
        ASSERT_EQ(document_->track, nullptr);
        // The fixes that agree on the receiver's time line begin the track.
        walk_from(100, 100 + agreeing - 1);
        ASSERT_NE(document_->track, nullptr);
        EXPECT_EQ(pushpins_at(*document_->track), pinned);
        EXPECT_EQ(document_->recorder.pushpin_state, RecorderState::pushpin_at);

        // Pinned once: the next life finds them in the marks only.
        document_.reset();
        document_ = std::make_unique<Document>();
        document_->open_today_track();
        ASSERT_NE(document_->track, nullptr);
        walk_from(100 + agreeing, 100 + agreeing + 1);
        EXPECT_EQ(pushpins_at(*document_->track), pinned);
        ASSERT_EQ(document_->close_track(), ExportResult::exported);
    }
}

// Every pushpin is a mark of its own, also beside another on its point: two set before the first
// fix are two marks there, and so are those set before the next fix. A note that the point holds
// already (a waiting one pinned again after a crash) adds nothing.
TEST_F(DocumentTest, EveryPushpinIsAMarkOfItsOwn)
{
    const auto pushpins = [](const MarkList& marks) {
        std::vector<std::pair<std::u16string, int>> found;
        for (const Mark& mark : marks) {
            if (mark.kind == mark_kind_pushpin)
                found.emplace_back(mark.name, mark.index);
        }
        return found;
    };
    document_->open_today_track();
    ASSERT_EQ(document_->track, nullptr);
    EXPECT_TRUE(document_->add_pushpin(u"pin before fix", document_->pushpin_place()));
    EXPECT_TRUE(document_->add_pushpin(u"left open", document_->pushpin_place()));
    const int agreeing = static_cast<int>(gps::TimeLine::moving_fixes);
    walk_from(0, agreeing - 1);
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(pushpins(document_->track->marks), (std::vector<std::pair<std::u16string, int>>{
                                                     {u"pin before fix", 0}, {u"left open", 0}}));

    const Document::PushpinPlace next = document_->pushpin_place();
    for (const char16_t* note : {u"bench", u"lake", u"bench", u"hut"})
        EXPECT_FALSE(document_->add_pushpin(note, next));
    document_->add_pushpin(u"left open", {0, std::nullopt});
    walk_from(agreeing, agreeing + 1);
    const std::vector<std::pair<std::u16string, int>> expected{{u"pin before fix", 0},
                                                               {u"left open", 0},
                                                               {u"bench", next.index},
                                                               {u"lake", next.index},
                                                               {u"hut", next.index}};
    EXPECT_EQ(pushpins(document_->track->marks), expected);
    EXPECT_EQ(pushpins(TrackMarks((rig_.sandbox.today() / "track").u16string()).marks), expected);
}

// As many pushpins as the marks of a track keep wait for the first fix: the list reads within
// the marks' bound, and the first fix pins each as a mark of its own, in one save, as many as the
// new track has room for beside its Track_begin mark; the one left goes on waiting. A file of
// more than the bound is not read at all: it is kept aside whole, and the start takes no note
// of it.
TEST_F(DocumentTest, AsManyWaitingPushpinsAsATrackKeepsArePinnedAtTheFirstFix)
{
    const auto write_waiting = [this](std::size_t count) {
        fs::create_directories(rig_.sandbox.today());
        std::ofstream file(rig_.sandbox.today() / "pushpins.waiting");
        file << "<Pushpins>";
        for (std::size_t i = 0; i < count; ++i)
            file << "<Pushpin note=\"pin " << i << "\"/>";
        file << "</Pushpins>";
    };
    const std::size_t bound = TrackMarks::max_marks;
    write_waiting(bound + 1);
    document_->open_today_track();
    EXPECT_TRUE(fs::exists(rig_.sandbox.today() / "pushpins.waiting.refused"));
    EXPECT_FALSE(fs::exists(rig_.sandbox.today() / "pushpins.waiting"));
    EXPECT_TRUE(document_->add_pushpin(u"after the refused", document_->pushpin_place()));
    document_.reset();

    write_waiting(bound);
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_EQ(document_->track, nullptr);
    EXPECT_FALSE(document_->takes_pushpin(document_->pushpin_place(), u"one more"));
    const int agreeing = static_cast<int>(gps::TimeLine::moving_fixes);
    walk_from(0, agreeing - 1);
    ASSERT_NE(document_->track, nullptr);
    const MarkList& marks = document_->track->marks;
    ASSERT_EQ(marks.size(), bound);
    EXPECT_EQ(marks.front().kind, mark_kind_track_begin);
    for (std::size_t i = 1; i < marks.size(); ++i) {
        ASSERT_EQ(marks[i].kind, mark_kind_pushpin) << i;
        ASSERT_EQ(marks[i].index, 0) << i;
        ASSERT_EQ(marks[i].name, u"pin " + platform::utf8_to_utf16(std::to_string(i - 1))) << i;
    }
    EXPECT_EQ(TrackMarks((rig_.sandbox.today() / "track").u16string()).marks.size(), bound);
    std::ifstream left(rig_.sandbox.today() / "pushpins.waiting");
    const std::string waiting((std::istreambuf_iterator<char>(left)), {});
    EXPECT_NE(waiting.find("note=\"pin " + std::to_string(bound - 1) + "\""), std::string::npos);
    EXPECT_EQ(waiting.find("note=\"pin 0\""), std::string::npos);
}

// "tracks/today" a link to a folder on a read-only volume (a write-protected card) holding the 60
// fixes recorded there earlier: the start finds that the folder takes no writes and says so once,
// the fixes that come then are stored nowhere and never shown as recorded, and today's track is
// still read whole and goes into its archive in the documents folder.
TEST_F(DocumentTest, ATodaysFolderOnAReadOnlyVolumeIsFoundToldAndStillArchived)
{
    walk_from(0, 59);
    document_->add_pushpin(u"on the card", document_->pushpin_place());
    walk_from(60, 60);
    document_.reset();
    test_support::ReadOnlyMount card(rig_.sandbox.app() / "card");
    if (!card.mounted())
        GTEST_SKIP() << card.why_not();
    const fs::path on_card = card.path() / "today";
    fs::copy(rig_.sandbox.today(), on_card, fs::copy_options::recursive);
    fs::remove_all(rig_.sandbox.today());
    fs::create_directory_symlink(on_card, rig_.sandbox.today());
    ASSERT_TRUE(card.remount_read_only());

    document_ = std::make_unique<Document>();
    HintLog hints;
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(points(), 61);
    EXPECT_EQ(document_->today_refusal(), platform::FolderRefusal::read_only);
    EXPECT_EQ(document_->take_today_refusal(), platform::FolderRefusal::read_only);
    EXPECT_EQ(document_->take_today_refusal(), std::nullopt) << "told once";
    hints.take();
    walk_from(61, 90);
    EXPECT_EQ(points(), 61);
    EXPECT_EQ(hints.take(), std::vector<int>(30, Hint::fix)) << "no fix told as recorded";

    ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
    TrackImport archived(rig_.sandbox.archive("2009-01-05").u16string());
    ASSERT_EQ(archived.open(), TrackImport::Opened::track);
    EXPECT_EQ(archived.track()->point_count(), 61);
    EXPECT_EQ(std::count_if(archived.track()->marks.begin(), archived.track()->marks.end(),
                            [](const Mark& mark) { return mark.name == u"on the card"; }),
              1);
    document_.reset();
    EXPECT_EQ(fs::file_size(on_card / "track.0"), 61u * 32u) << "the card as it was";
}

// The placemarks of an archive's Doc.kml: the name of each point with its place, and the
// longest step between two vertices of any line.
struct ArchivePlaces {
    std::vector<std::pair<std::string, gps::Point>> points;
    double longest_step = 0.0;
};

ArchivePlaces archive_places(const fs::path& archive)
{
    const auto place = [](const std::string& triple) {
        gps::Point point;
        std::istringstream(triple) >> point.longitude;
        std::istringstream(triple.substr(triple.find(',') + 1)) >> point.latitude;
        return point;
    };
    ArchivePlaces places;
    pugi::xml_document kml;
    EXPECT_TRUE(kml.load_string(kmz_test::entry_text(archive.u16string(), u"Doc.kml").c_str()));
    for (pugi::xml_node placemark : kml.child("kml").child("Document").children("Placemark")) {
        std::istringstream vertices(placemark.child("LineString").child_value("coordinates"));
        std::optional<gps::Point> previous;
        for (std::string triple; vertices >> triple; previous = place(triple)) {
            if (previous)
                places.longest_step =
                    std::max(places.longest_step, gps::distance(*previous, place(triple), false));
        }
        if (placemark.child("Point"))
            places.points.emplace_back(placemark.child_value("name"),
                                       place(placemark.child("Point").child_value("coordinates")));
    }
    return places;
}

struct PausedPushpinCase {
    const char* name;
    // The seconds of the walk paused: Pushpin is pressed at the fifteenth of them, OK comes five
    // seconds later.
    int paused;
    // The pause timer switched the receiver off before Pushpin was pressed: no fix tells the
    // position, the pushpin waits for the first fix after the resume and the user is told.
    bool receiver_off;
};

void PrintTo(const PausedPushpinCase& c, std::ostream* out)
{
    *out << c.name;
}

class DocumentPausedPushpinTest : public DocumentTest,
                                  public testing::WithParamInterface<PausedPushpinCase> {};

// A pushpin set while the recording is paused stands where Pushpin was pressed: the receiver's
// fix then is recorded for it as a point of its own, which adds no step to the day's distance
// (as it stands and as a reopening counts it) or to a line of the archive, and the archive holds
// the pushpin there. The points list and the archive tell what happened: the pause, its pushpin
// and then the one resume, with no "Resumed" and no run of its own where the pushpin was set.
// With the receiver switched off by the pause no position is known: the pushpin waits, the user
// is told, and it stands at the first fix after the resume.
TEST_P(DocumentPausedPushpinTest, APushpinWhilePausedStandsWherePushpinWasPressed)
{
    const PausedPushpinCase& c = GetParam();
    walk_from(0, 15);
    document_->set_paused(false);
    walk_from(16, 30);
    if (c.receiver_off)
        advance(static_cast<std::uint64_t>(Document::pause_seconds * 1000));
    const Document::PushpinPlace place = document_->pushpin_place();
    EXPECT_EQ(place.known(), !c.receiver_off);
    const int resumed =
        c.receiver_off ? 31 + static_cast<int>(Document::pause_seconds) : 16 + c.paused;
    if (!c.receiver_off)
        walk_from(31, 35);
    EXPECT_EQ(document_->add_pushpin(u"P30", place), c.receiver_off) << "told it waits";
    if (!c.receiver_off)
        walk_from(36, resumed - 1);
    document_->set_paused(true);
    walk_from(resumed, resumed + 9);

    const fundo::Translator translate = [this](const std::u16string& key) {
        return document_->translate(key);
    };
    std::vector<std::u16string> points_list;
    for (const Mark& mark : document_->track->marks)
        points_list.push_back(mark_display_name(mark, translate));
    const std::u16string start = translate(u"Track_begin");
    const std::u16string resume = translate(u"Disconnect");
    const int pinned_at = c.receiver_off ? resumed : 30;
    if (c.receiver_off) {
        EXPECT_EQ(points(), 16 + 10);
        EXPECT_EQ(points_list, (std::vector<std::u16string>{start, resume, u"P30"}));
        EXPECT_EQ(indices(), (std::vector<int>{0, 16, 16}));
    } else {
        EXPECT_EQ(points(), 16 + 1 + 10);
        EXPECT_EQ(points_list,
                  (std::vector<std::u16string>{start, translate(u"Paused_point"), u"P30", resume}));
        EXPECT_EQ(indices(), (std::vector<int>{0, 16, 16, 17}));
    }
    EXPECT_LT(gps::distance(document_->track->track.point_at(16), walk(pinned_at), false), 0.5);
    EXPECT_LT(gps::distance(document_->recorder.pushpin_point, walk(pinned_at), false), 0.5);
    // 15 steps of 2 m before the pause and 9 after it.
    const double walked = 48.0;
    EXPECT_NEAR(document_->run_mark().value, walked, 0.05);
    document_.reset();
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    EXPECT_NEAR(document_->run_mark().value, walked, 0.05);

    ASSERT_EQ(document_->close_track(), ExportResult::exported);
    const ArchivePlaces places = archive_places(rig_.sandbox.archive("2009-01-05"));
    const auto named = [&](const std::u16string& name) {
        std::vector<gps::Point> found;
        const std::string prefix = platform::utf16_to_utf8(name) + " ";
        for (const auto& [placemark, point] : places.points) {
            if (placemark.rfind(prefix, 0) == 0)
                found.push_back(point);
        }
        return found;
    };
    const std::vector<gps::Point> p30 = named(u"P30");
    ASSERT_EQ(p30.size(), 1u);
    EXPECT_LT(gps::distance(p30[0], walk(pinned_at), false), 0.5);
    const std::vector<gps::Point> resumes = named(resume);
    ASSERT_EQ(resumes.size(), 1u) << "one resume, where the recording resumed";
    EXPECT_LT(gps::distance(resumes[0], walk(resumed), false), 0.5);
    EXPECT_TRUE(named(translate(u"Paused_point")).empty()) << "a pause opens no run";
    EXPECT_LT(places.longest_step, 2.5);
}

INSTANTIATE_TEST_SUITE_P(Pauses, DocumentPausedPushpinTest,
                         testing::Values(PausedPushpinCase{"Of22Seconds", 22, false},
                                         PausedPushpinCase{"Of66Seconds", 66, false},
                                         PausedPushpinCase{"PastThePauseTimer", 300, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A restart whose receiver's first fixes lie before today's track, with a pushpin set before any
// fix: no position is known, so the user is told, and the pushpin goes with the track that
// receives the first fix, the new one, not into the archive that today's track goes to. No mark
// of that archive stands past its last point, the restart's Disconnect included.
TEST_F(DocumentTest, APushpinBeforeTheFirstFixAtARestartBehindTodaysTrackGoesWithTheNewTrack)
{
    for (int i = 0; i < 100; ++i)
        deliver(walk(3600 + i));
    document_.reset();
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    const Document::PushpinPlace place = document_->pushpin_place();
    EXPECT_FALSE(place.known());
    EXPECT_TRUE(document_->add_pushpin(u"no fix pin", place));
    const int agreeing = static_cast<int>(gps::TimeLine::moving_fixes);
    walk_from(0, agreeing + 2);
    ASSERT_EQ(document_->take_set_aside_archive(),
              std::optional<std::u16string>(rig_.sandbox.archive("2009-01-05").u16string()));

    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(points(), agreeing + 3);
    EXPECT_EQ(kinds(), (std::vector<int>{mark_kind_track_begin, mark_kind_pushpin}));
    EXPECT_EQ(indices(), (std::vector<int>{0, 0}));
    EXPECT_EQ(document_->track->marks[1].name, u"no fix pin");

    TrackImport archived(rig_.sandbox.archive("2009-01-05").u16string());
    ASSERT_EQ(archived.open(), TrackImport::Opened::track);
    const StoredTrack& before = *archived.track();
    EXPECT_EQ(before.point_count(), 100);
    for (const Mark& mark : before.marks) {
        EXPECT_LT(mark.index, before.point_count()) << "kind " << mark.kind;
        EXPECT_NE(mark.kind, mark_kind_pushpin);
    }
}

// A pushpin note of any length is kept: one of a mebibyte in the marks file (CJK text, three
// bytes a character, varied as a pasted text is, so that the archive takes it as packed data)
// reads back whole after a restart, and from the archive the track list opens.
TEST_F(DocumentTest, APushpinNoteOfAMebibyteSurvivesARestartAndTheArchive)
{
    std::u16string note = u"Start ";
    std::uint32_t seed = 12345;
    while (note.size() < (1u << 20) / 3) {
        seed = seed * 1103515245u + 12345u;
        note += static_cast<char16_t>(0x4E00 + (seed >> 8) % 0x5000);
    }
    note += u" end";
    const auto pushpin_note = [](const StoredTrack& track) {
        for (const Mark& mark : track.marks) {
            if (mark.kind == mark_kind_pushpin)
                return mark.name;
        }
        return std::u16string(u"(no pushpin)");
    };
    walk_from(0, 3);
    document_->add_mark(note, mark_kind_pushpin, 0.0);
    walk_from(4, 6);
    document_.reset();
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(points(), 7);
    const std::u16string restarted = pushpin_note(*document_->track);
    EXPECT_TRUE(restarted == note) << restarted.size() << " characters read back";

    ASSERT_EQ(document_->close_track(), ExportResult::exported);
    TrackImport import(rig_.sandbox.archive("2009-01-05").u16string());
    ASSERT_EQ(import.open(), TrackImport::Opened::track);
    const std::u16string reopened = pushpin_note(*import.track());
    EXPECT_TRUE(reopened == note) << reopened.size() << " characters read back";
}

// The log switched on for a scope, in the sandbox's program folder; read back as UTF-8.
class LogOn {
public:
    LogOn() { switch_log(1); }
    ~LogOn() { switch_log(0); }
    LogOn(const LogOn&) = delete;
    LogOn& operator=(const LogOn&) = delete;
    std::string text() const
    {
        os::log().flush();
        return test_support::log_text_utf8();
    }

private:
    static void switch_log(std::uint32_t on)
    {
        os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", on);
        os::log();
    }
};

// What a torn or lost write can leave of today's marks file.
struct LostMarksCase {
    const char* name;
    // The file's bytes made from the whole file; none: the file is gone.
    std::optional<std::string> (*damage)(const std::string& whole);
};

std::string marks_file_text(const app_test::DocumentSandbox& sandbox)
{
    return test_support::ScratchFolder::read_file(sandbox.today() / "track.xml");
}

// The points of every LineString of a day's archive.
std::size_t line_points_in_archive(const app_test::DocumentSandbox& sandbox, const std::string& day)
{
    const std::string kml = kmz_test::entry_text(sandbox.archive(day).u16string(), u"Doc.kml");
    pugi::xml_document document;
    if (!document.load_string(kml.c_str()))
        return 0;
    std::size_t count = 0;
    for (pugi::xml_node placemark : document.child("kml").child("Document").children("Placemark")) {
        std::istringstream in(placemark.child("LineString").child_value("coordinates"));
        for (std::string triple; in >> triple;)
            ++count;
    }
    return count;
}

class DocumentLostMarksTest : public DocumentTest,
                              public testing::WithParamInterface<LostMarksCase> {};

// A restart after the marks file was lost or torn keeps the day: the points already recorded,
// the next fix after them in the same files, and all of it in the archive written at the exit.
TEST_P(DocumentLostMarksTest, TheDaysPointsReopenAndReachTheArchive)
{
    walk_from(0, 99);
    document_.reset();
    const fs::path marks = rig_.sandbox.today() / "track.xml";
    const std::optional<std::string> left = GetParam().damage(marks_file_text(rig_.sandbox));
    fs::remove(marks);
    if (left)
        test_support::ScratchFolder::write_file(marks, *left);
    // A file that still gives its date is the track's own and stays in its place.
    const bool undated = !TrackMarks((rig_.sandbox.today() / "track").u16string()).has_date();

    LogOn log;
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    deliver(walk(100));
    ASSERT_EQ(points(), 101);
    for (int i = 0; i <= 100; ++i)
        ASSERT_TRUE(document_->track->track.point_at(i).time.equals(walk(i).time)) << i;
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
    EXPECT_EQ(document_->track->date.hour(), 20);
    EXPECT_EQ(kinds(), (std::vector<int>{mark_kind_track_begin, mark_kind_disconnect}));
    EXPECT_EQ(indices(), (std::vector<int>{0, 100}));
    const fs::path kept = rig_.sandbox.today() / "track.xml.unreadable";
    EXPECT_EQ(fs::exists(kept), left && undated);
    if (left && undated) {
        EXPECT_EQ(test_support::ScratchFolder::read_file(kept), *left);
        EXPECT_NE(log.text().find(kept.string()), std::string::npos) << log.text();
    }

    ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
    EXPECT_EQ(points_in_archive(rig_.sandbox, "2009-01-05"), 101u);
    // The line of the day's run over every point before the restart, which ends there; the
    // Disconnect's run holds the last one alone, which draws no line.
    EXPECT_EQ(line_points_in_archive(rig_.sandbox, "2009-01-05"), 100u);
    // A later start finds the day dated again.
    document_.reset();
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(points(), 101);
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DocumentLostMarksTest,
    testing::Values(
        LostMarksCase{"Missing", [](const std::string&) { return std::optional<std::string>(); }},
        LostMarksCase{"Empty", [](const std::string&) { return std::optional<std::string>(""); }},
        LostMarksCase{"NulAfterTheRoot",
                      [](const std::string& whole) {
                          return std::optional<std::string>(whole + std::string(512, '\0'));
                      }},
        LostMarksCase{"TextAfterTheRoot",
                      [](const std::string& whole) {
                          return std::optional<std::string>(whole + "ex=\"7\" type=\"2\"/>");
                      }},
        LostMarksCase{"CutShort",
                      [](const std::string& whole) {
                          return std::optional<std::string>(whole.substr(0, whole.size() / 2));
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// What a power loss can leave of today's folder.
struct PowerLossCase {
    const char* name;
    void (*damage)(const fs::path& today);
    // Points of the 600 recorded that the damage leaves, from the first one kept on.
    int first_kept;
    int kept;
    // The marks file the damage left is kept aside as it was.
    bool marks_kept_aside;
};

void append_zeros(const fs::path& file, std::size_t bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(bytes, '\0');
}

void zero_first_record(const fs::path& today)
{
    std::string level0 = test_support::ScratchFolder::read_file(today / "track.0");
    level0.replace(0, 32, std::string(32, '\0'));
    test_support::ScratchFolder::write_file(today / "track.0", level0);
}

const char refused_marks[] = "<Track date=\"20090105T200000\"><Marks><Mark name=\"the only copy\" "
                             "index=\"3\" type=\"5\" value=\"0.000000\" checked=\"true\"/><Ma";

// The kept copies of the marks file in today's folder.
std::vector<fs::path> kept_marks_files(const app_test::DocumentSandbox& sandbox)
{
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(sandbox.today()))
        if (entry.path().filename().string().starts_with("track.xml.unreadable"))
            kept.push_back(entry.path());
    return kept;
}

// Vertices of the archive's lines at 0 N 0 E, and the lines' vertices in all.
std::pair<std::size_t, std::size_t> origin_vertices(const app_test::DocumentSandbox& sandbox,
                                                    const std::string& day)
{
    const std::string kml = kmz_test::entry_text(sandbox.archive(day).u16string(), u"Doc.kml");
    pugi::xml_document document;
    document.load_string(kml.c_str());
    std::size_t origin = 0;
    std::size_t all = 0;
    for (pugi::xml_node placemark : document.child("kml").child("Document").children("Placemark")) {
        const char* text = placemark.child("LineString").child_value("coordinates");
        if (*text == '\0')
            text = placemark.child("Point").child_value("coordinates");
        std::istringstream in(text);
        for (std::string triple; in >> triple; ++all) {
            double longitude = 1.0;
            double latitude = 1.0;
            std::sscanf(triple.c_str(), "%lf,%lf", &longitude, &latitude);
            origin += longitude == 0.0 && latitude == 0.0 ? 1 : 0;
        }
    }
    return {origin, all};
}

class DocumentPowerLossTest : public DocumentTest,
                              public testing::WithParamInterface<PowerLossCase> {};

// Today's folder as a power loss leaves it, then two starts that record 100 more fixes: every
// recorded point that is left is kept in order, none is made up, the day's archive holds them
// all under the day's date, and a marks file that could not be read stays beside them, once.
TEST_P(DocumentPowerLossTest, EveryRecordedPointIsKeptAndNoneIsInvented)
{
    const PowerLossCase& c = GetParam();
    walk_from(0, 599);
    document_.reset();
    c.damage(rig_.sandbox.today());

    for (int start = 0; start < 2; ++start) {
        document_ = std::make_unique<Document>();
        document_->open_today_track();
        walk_from(600 + 50 * start, 649 + 50 * start);
        document_.reset();
    }
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    const int total = c.kept + 100;
    ASSERT_EQ(points(), total);
    for (int k = 0; k < total; ++k) {
        const int walked = k < c.kept ? c.first_kept + k : 600 + k - c.kept;
        ASSERT_TRUE(document_->track->track.point_at(k).time.equals(walk(walked).time)) << k;
    }
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
    EXPECT_TRUE(document_->track->track.check_levels());
    for (const Mark& mark : document_->track->marks)
        EXPECT_LE(mark.index, total);
    const std::vector<fs::path> kept = kept_marks_files(rig_.sandbox);
    ASSERT_EQ(kept.size(), c.marks_kept_aside ? 1u : 0u);
    if (c.marks_kept_aside) {
        EXPECT_EQ(test_support::ScratchFolder::read_file(kept[0]), refused_marks);
    }

    ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
    std::vector<std::string> archives;
    for (const auto& entry : fs::directory_iterator(rig_.sandbox.track_folder()))
        archives.push_back(entry.path().filename().string());
    EXPECT_EQ(archives, std::vector<std::string>{"2009-01-05.kmz"});
    EXPECT_EQ(points_in_archive(rig_.sandbox, "2009-01-05"), static_cast<std::uintmax_t>(total));
    const auto [origin, vertices] = origin_vertices(rig_.sandbox, "2009-01-05");
    EXPECT_EQ(origin, 0u);
    EXPECT_GE(vertices, static_cast<std::size_t>(total));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DocumentPowerLossTest,
    testing::Values(
        PowerLossCase{"ZeroTail",
                      [](const fs::path& today) { append_zeros(today / "track.0", 32000); }, 0, 600,
                      false},
        PowerLossCase{"ZeroTailOnEveryLevelAndNoMarks",
                      [](const fs::path& today) {
                          for (int level = 0; level <= 9; ++level)
                              append_zeros(today / ("track." + std::to_string(level)), 4096);
                          fs::remove(today / "track.xml");
                      },
                      0, 600, false},
        PowerLossCase{"UndatedFirstPointWithoutMarks",
                      [](const fs::path& today) {
                          zero_first_record(today);
                          fs::remove(today / "track.xml");
                      },
                      1, 599, false},
        PowerLossCase{"UndatedFirstPointWithItsMarks", zero_first_record, 1, 599, false},
        PowerLossCase{"UndatedFirstPointAndRefusedMarks",
                      [](const fs::path& today) {
                          zero_first_record(today);
                          test_support::ScratchFolder::write_file(today / "track.xml",
                                                                  refused_marks);
                      },
                      1, 599, true},
        PowerLossCase{"RefusedMarksBesideEmptyLevels",
                      [](const fs::path& today) {
                          for (int level = 0; level <= 9; ++level)
                              fs::resize_file(today / ("track." + std::to_string(level)), 0);
                          test_support::ScratchFolder::write_file(today / "track.xml",
                                                                  refused_marks);
                      },
                      0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A marks file is kept aside once, however often the program starts with it; another file
// that cannot be read is kept beside the first.
TEST_F(DocumentTest, AnUnreadableMarksFileIsKeptAsideOnce)
{
    walk_from(0, 9);
    document_.reset();
    const std::string other = std::string(refused_marks) + "rk index=";
    for (const std::string& marks :
         {std::string(refused_marks), std::string(refused_marks), other}) {
        test_support::ScratchFolder::write_file(rig_.sandbox.today() / "track.xml", marks);
        document_ = std::make_unique<Document>();
        document_->open_today_track();
        ASSERT_EQ(points(), 10);
        document_.reset();
    }
    std::vector<std::string> kept;
    for (const fs::path& path : kept_marks_files(rig_.sandbox))
        kept.push_back(path.filename().string() + ": " +
                       test_support::ScratchFolder::read_file(path));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"track.xml.unreadable: " + std::string(refused_marks),
                                              "track.xml.unreadable_1: " + other}));
}

// "New" never loses a marks file kept aside: an archive it writes holds it as an entry of its
// own, and without an archive it stays in today's folder.
TEST_F(DocumentTest, NewKeepsTheMarksOfAFileThatCouldNotBeRead)
{
    walk_from(0, 9);
    document_.reset();
    test_support::ScratchFolder::write_file(rig_.sandbox.today() / "track.xml", refused_marks);
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_EQ(points(), 10);
    ASSERT_EQ(document_->close_track(), ExportResult::exported);
    const std::u16string archive = rig_.sandbox.archive("2009-01-05").u16string();
    EXPECT_EQ(kmz_test::entry_text(archive, u"track.xml.unreadable"), refused_marks);
    // The track list opens the archive and writes it anew with the kept file in it.
    {
        TrackImport import(archive);
        ASSERT_EQ(import.open(), TrackImport::Opened::track);
        import.track()->put_mark(Mark(u"later", 5, mark_kind_pushpin, 0.0, true));
        ASSERT_EQ(import.finish(*document_), TrackImport::Finished::written);
    }
    EXPECT_EQ(kmz_test::entry_text(archive, u"track.xml.unreadable"), refused_marks);

    // A refused file beside empty level files: no archive is written, and the file stays.
    fs::create_directories(rig_.sandbox.today());
    test_support::ScratchFolder::write_file(rig_.sandbox.today() / "track.xml", refused_marks);
    document_.reset();
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    EXPECT_EQ(document_->track, nullptr);
    walk_from(100, 99 + static_cast<int>(gps::TimeLine::moving_fixes));
    ASSERT_EQ(points(), static_cast<int>(gps::TimeLine::moving_fixes));
    document_->track->reset();
    document_->track->save();
    EXPECT_EQ(document_->close_track(), ExportResult::nothing_to_do);
    ASSERT_EQ(kept_marks_files(rig_.sandbox).size(), 1u);
    EXPECT_EQ(test_support::ScratchFolder::read_file(kept_marks_files(rig_.sandbox)[0]),
              refused_marks);
}

TEST_F(DocumentTest, NewLeavesEveryFileWhenALevelFileDidNotOpen)
{
    walk_from(0, 9);
    document_.reset();
    // A level that does not open: a folder in its place.
    const std::uintmax_t recorded = fs::file_size(rig_.sandbox.today() / "track.0");
    fs::remove(rig_.sandbox.today() / "track.5");
    fs::create_directories(rig_.sandbox.today() / "track.5" / "held");
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(document_->close_track(), ExportResult::failed);
    EXPECT_NE(document_->track, nullptr);
    EXPECT_EQ(fs::file_size(rig_.sandbox.today() / "track.0"), recorded);
    for (int level = 1; level <= 9; ++level)
        EXPECT_TRUE(fs::exists(rig_.sandbox.today() / ("track." + std::to_string(level))));
    EXPECT_TRUE(fs::exists(rig_.sandbox.today() / "track.xml"));
    EXPECT_TRUE(!fs::exists(rig_.sandbox.track_folder()) ||
                fs::is_empty(rig_.sandbox.track_folder()))
        << "an archive was left";
}

// Today's files as a recorder left them: count points of the walk and a marks file of the
// walk's date holding `marks` Break marks, one at each index from 0.
void write_today(const app_test::DocumentSandbox& sandbox, int count, std::size_t marks)
{
    fs::create_directories(sandbox.today());
    {
        gps::Track track((sandbox.today() / "track").u16string());
        for (int i = 0; i < count; ++i)
            track.append(walk(i), false);
    }
    std::string text = "<Track date=\"20090105T200000\"><Marks>";
    for (std::size_t i = 0; i < marks; ++i)
        text += "<Mark name=\"\" index=\"" + std::to_string(i) +
                "\" type=\"2\" value=\"1.000000\" checked=\"true\"/>";
    text += "</Marks></Track>";
    test_support::ScratchFolder::write_file(sandbox.today() / "track.xml", text);
}

// A marks file longer than a track keeps is never written back cut short: it stays as it is
// through the reopening's Disconnect, recorded fixes, a pushpin, the exit's archive and the end.
TEST_F(DocumentTest, AMarksFileCutOnReadingStaysWhole)
{
    // Each mark on a point of its own: marks beyond the points would leave the list.
    const int written = static_cast<int>(TrackMarks::max_marks) + 5;
    write_today(rig_.sandbox, written, written);
    const std::string before = marks_file_text(rig_.sandbox);
    LogOn log;
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(document_->track->marks.size(), TrackMarks::max_marks);
    walk_from(written, written + 2);
    document_->add_mark(u"note", mark_kind_pushpin, 0.0);
    EXPECT_EQ(document_->recorder.pushpin_state, RecorderState::pushpin_none);
    EXPECT_EQ(document_->track->marks.size(), TrackMarks::max_marks);
    EXPECT_EQ(points(), written + 3);
    EXPECT_EQ(marks_file_text(rig_.sandbox), before);

    ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
    EXPECT_EQ(
        test_support::occurrences(
            kmz_test::entry_text(rig_.sandbox.archive("2009-01-05").u16string(), u"track.xml"),
            "<Mark "),
        static_cast<std::size_t>(written));
    document_.reset();
    EXPECT_EQ(test_support::occurrences(marks_file_text(rig_.sandbox), "<Mark "),
              static_cast<std::size_t>(written));
    EXPECT_EQ(test_support::occurrences(log.text(), "no more marks are added"), 1u) << log.text();
}

// A track that reached the bound while recording takes no mark beyond it, so what it saves
// reads back whole; a mark that replaces its equal still goes in.
TEST_F(DocumentTest, TodaysTrackAddsNoMarkBeyondTheBound)
{
    const int count = static_cast<int>(TrackMarks::max_marks) - 1;
    write_today(rig_.sandbox, count, TrackMarks::max_marks - 1);
    document_->open_today_track();
    ASSERT_EQ(document_->track->marks.size(), TrackMarks::max_marks);
    EXPECT_FALSE(document_->takes_mark(mark_kind_pushpin));
    EXPECT_TRUE(document_->takes_mark(mark_kind_disconnect));
    document_->add_mark(u"note", mark_kind_pushpin, 0.0);
    document_->add_mark(u"", mark_kind_disconnect, 0.0);
    EXPECT_EQ(document_->recorder.pushpin_state, RecorderState::pushpin_none);
    document_.reset();
    const TrackMarks saved((rig_.sandbox.today() / "track").u16string());
    EXPECT_FALSE(saved.marks_cut);
    ASSERT_EQ(saved.marks.size(), TrackMarks::max_marks);
    std::vector<int> added;
    for (const Mark& mark : saved.marks)
        if (mark.kind != mark_kind_break)
            added.push_back(mark.kind * 100 + mark.index);
    EXPECT_EQ(added, std::vector<int>{mark_kind_disconnect * 100 + count});
}

std::size_t pushpins(const StoredTrack& track)
{
    return static_cast<std::size_t>(
        std::count_if(track.marks.begin(), track.marks.end(),
                      [](const Mark& mark) { return mark.kind == mark_kind_pushpin; }));
}

// Today's track keeps to the import's bound of a marks file: a note that would carry the file
// past it is refused, a note that fills the file up to it is kept, and the archive the recorder
// writes with it opens again.
TEST_F(DocumentTest, TheRecordersMarksBoundAndTheImportsAgree)
{
    const std::uint64_t bound = ImportLimits{}.max_marks_bytes;
    const fs::path marks = rig_.sandbox.today() / "track.xml";
    walk_from(0, 9);
    // 3 Mi characters of CJK text take 9 MiB in the file.
    document_->add_mark(std::u16string(3u << 20, u'\u4E00'), mark_kind_pushpin, 0.0);
    EXPECT_EQ(pushpins(*document_->track), 0u);
    EXPECT_EQ(document_->recorder.pushpin_state, RecorderState::pushpin_none);
    EXPECT_LT(fs::file_size(marks), 4096u);

    const std::u16string note((bound - fs::file_size(marks) - 200) / 3, u'\u4E00');
    document_->add_mark(note, mark_kind_pushpin, 0.0);
    ASSERT_EQ(pushpins(*document_->track), 1u);
    walk_from(10, 12);
    document_.reset();
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(document_->track->marks.back().kind, mark_kind_disconnect);
    document_.reset();
    EXPECT_LE(fs::file_size(marks), bound);
    EXPECT_GT(fs::file_size(marks), bound - 400);

    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
    TrackImport import(rig_.sandbox.archive("2009-01-05").u16string());
    ASSERT_EQ(import.open(), TrackImport::Opened::track)
        << std::string(import.problem().begin(), import.problem().end());
    ASSERT_EQ(pushpins(*import.track()), 1u);
    for (const Mark& mark : import.track()->marks) {
        if (mark.kind == mark_kind_pushpin) {
            EXPECT_TRUE(mark.name == note);
        }
    }
}

// A marks file larger than that bound is not read at the start: it is kept aside as it is, and
// the day's points reopen with the date of their first point.
TEST_F(DocumentTest, AMarksFileOverTheBoundIsKeptAsideAtTheStart)
{
    write_today(rig_.sandbox, 10, 3);
    const std::string text = marks_file_text(rig_.sandbox) + "<!--" +
                             std::string(ImportLimits{}.max_marks_bytes, ' ') + "-->";
    test_support::ScratchFolder::write_file(rig_.sandbox.today() / "track.xml", text);
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(points(), 10);
    EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
    EXPECT_EQ(document_->track->date.hour(), 20);
    const fs::path kept = rig_.sandbox.today() / "track.xml.unreadable";
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(fs::file_size(kept), text.size());
    EXPECT_LT(fs::file_size(rig_.sandbox.today() / "track.xml"), 4096u);
}

// Every file of today's folder, by name, with its bytes (a link's target path for a link).
std::map<std::string, std::string> today_files(const app_test::DocumentSandbox& sandbox)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(sandbox.today()))
        files[entry.path().filename().string()] =
            entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                               : test_support::ScratchFolder::read_file(entry.path());
    return files;
}

void zero_record(const fs::path& level0, int index)
{
    std::string bytes = test_support::ScratchFolder::read_file(level0);
    bytes.replace(32 * static_cast<std::size_t>(index), 32, std::string(32, '\0'));
    test_support::ScratchFolder::write_file(level0, bytes);
}

// Today's folder of a 60-fix walk whose record 10 a power loss zeroed, with a pushpin "P40" at
// index 40, repaired by a start that is stopped after each step of the repair in turn (a child
// process that ends there, as a kill does), and by one stopped after its staging whose next
// start is stopped between the removals of the staged files (step 6); a normal start then gives
// the very files of a start that was not stopped: "P40" on the walk's point 40, now index 39.
TEST_F(DocumentTest, ARepairStoppedAfterAnyOfItsStepsEndsAsOneThatWasNot)
{
    walk_from(0, 59);
    document_.reset();
    const std::u16string base = (rig_.sandbox.today() / "track").u16string();
    {
        TrackMarks marks(base);
        ASSERT_TRUE(marks.put_mark(Mark(u"P40", 40, mark_kind_pushpin, 0.0, true)));
        ASSERT_TRUE(marks.save());
    }
    zero_record(rig_.sandbox.today() / "track.0", 10);
    const fs::path damaged = rig_.sandbox.app() / "damaged";
    fs::copy(rig_.sandbox.today(), damaged);
    const auto start = [&] {
        document_ = std::make_unique<Document>();
        document_->open_today_track();
        document_.reset();
        return today_files(rig_.sandbox);
    };
    const std::map<std::string, std::string> uninterrupted = start();
    {
        const StoredTrack repaired(base);
        ASSERT_EQ(repaired.point_count(), 59);
        EXPECT_TRUE(repaired.track.point_at(39).time.equals(walk(40).time));
        const auto pushpin = std::find_if(repaired.marks.begin(), repaired.marks.end(),
                                          [](const Mark& mark) { return mark.name == u"P40"; });
        ASSERT_NE(pushpin, repaired.marks.end());
        EXPECT_EQ(pushpin->index, 39);
    }
    const std::vector<std::vector<int>> stops = {{1}, {2}, {3}, {4}, {5}, {2, 6}};
    for (const std::vector<int>& starts : stops) {
        fs::remove_all(rig_.sandbox.today());
        fs::copy(damaged, rig_.sandbox.today());
        for (const int step : starts) {
            SCOPED_TRACE("a start stopped after step " + std::to_string(step));
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::unique_ptr<StoredTrack> track;
                PushpinRestore pushpin;
                open_today_track(track, pushpin, [step](int reached) {
                    if (reached == step)
                        _exit(0);
                });
                _exit(1);
            }
            int status = -1;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not reached";
        }
        EXPECT_EQ(start(), uninterrupted);
    }
}

// Every entry of an archive, one after the other.
std::string archive_bytes(const fs::path& archive)
{
    ZipReader zip(archive.u16string());
    std::string bytes;
    for (const std::u16string& name : zip.get_file_names()) {
        if (!zip.open_file(name))
            continue;
        char buffer[4096];
        for (std::int32_t got; (got = zip.read(buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// A link under any name of today's folder, to a file outside it that would do harm if read
// through (a pushpin "VICTIM", a day of 5 km or of 1e300 m, a note waiting for a fix, bytes for
// points): the start sets the link aside as "<name>.link" before anything reads the folder, and
// the day goes on without it. The outside file stays as it was, no mark and no distance comes
// from it, and the archive holds none of its bytes.
TEST_F(DocumentTest, ALinkUnderAnyNameOfTodaysFolderIsSetAsideAndNeverReadThrough)
{
    const std::string marks = "<Track date=\"20090105T200000\"><Marks><Mark name=\"VICTIM\" "
                              "index=\"3\" type=\"5\" value=\"0\" checked=\"true\"/></Marks>"
                              "</Track>";
    const std::string points(320, 'V');
    const struct {
        const char* name;
        std::string outside;
    } cases[] = {
        {"track.0", points},
        {"track.7", points},
        {"track.xml", marks},
        {"track.xml.fixes", marks},
        {"track.0.fixes", points},
        {"track.xml.beyond", marks},
        {"track.xml.unreadable", marks},
        {"track.xml.unreadable_2", marks},
        {"track.distance", "<Distance date=\"20090105T200000\" metres=\"5000\" points=\"3\"/>"},
        {"pushpins.waiting", "<Pushpins><Pushpin note=\"VICTIM\"/></Pushpins>"},
        {"notes.txt", marks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_.reset();
        document_ = std::make_unique<Document>();
        document_->open_today_track();
        walk_from(0, 20);
        document_.reset();
        const fs::path outside = rig_.sandbox.app() / "outside";
        test_support::ScratchFolder::write_file(outside, c.outside);
        const fs::path link = rig_.sandbox.today() / c.name;
        fs::remove(link);
        fs::create_symlink(outside, link);

        document_ = std::make_unique<Document>();
        document_->open_today_track();
        walk_from(21, 25);
        ASSERT_NE(document_->track, nullptr);
        EXPECT_TRUE(std::none_of(document_->track->marks.begin(), document_->track->marks.end(),
                                 [](const Mark& mark) { return mark.name == u"VICTIM"; }));
        EXPECT_LT(document_->run_mark().value, 2.0 * 26);
        ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
        const std::string archived = archive_bytes(rig_.sandbox.archive("2009-01-05"));
        EXPECT_EQ(archived.find("VICTIM"), std::string::npos);
        EXPECT_EQ(archived.find(points), std::string::npos);
        EXPECT_EQ(test_support::ScratchFolder::read_file(outside), c.outside);
        EXPECT_TRUE(fs::is_symlink(rig_.sandbox.today() / (std::string(c.name) + ".link")));
        EXPECT_FALSE(fs::is_symlink(link));
        ASSERT_EQ(document_->close_track(), ExportResult::nothing_to_do);
        fs::remove_all(rig_.sandbox.today());
        fs::remove(rig_.sandbox.archive("2009-01-05"));
    }
}

// A day's distance that no day can have is refused, and the line is counted again: the distance
// is the walk's, and the marks file never takes the number.
TEST_F(DocumentTest, ADistanceNoDayCanHaveIsCountedAgain)
{
    for (const char* metres : {"1e300", "-5", "inf", "nan", "8640001"}) {
        SCOPED_TRACE(metres);
        document_.reset();
        document_ = std::make_unique<Document>();
        document_->open_today_track();
        walk_from(0, 20);
        document_.reset();
        test_support::ScratchFolder::write_file(rig_.sandbox.today() / "track.distance",
                                                std::string("<Distance date=\"20090105T200000\" "
                                                            "metres=\"") +
                                                    metres + "\" points=\"21\"/>");
        document_ = std::make_unique<Document>();
        document_->open_today_track();
        ASSERT_NE(document_->track, nullptr);
        EXPECT_NEAR(document_->run_mark().value, 40.0, 0.05);
        document_.reset();
        const std::string saved =
            test_support::ScratchFolder::read_file(rig_.sandbox.today() / "track.xml");
        EXPECT_LT(saved.size(), 1000u) << saved;
        fs::remove_all(rig_.sandbox.today());
    }
}

// With the marks list full, the reopening's Disconnect mark is refused and saves nothing: the
// repair itself puts the marks moved with their points on disk, not only the track's end.
TEST_F(DocumentTest, ARepairOfAFullMarksListPutsTheMovedMarksOnDisk)
{
    const int count = static_cast<int>(TrackMarks::max_marks);
    write_today(rig_.sandbox, count, TrackMarks::max_marks);
    const fs::path marks = rig_.sandbox.today() / "track.xml";
    std::string text = test_support::ScratchFolder::read_file(marks);
    const std::string at_40 = "<Mark name=\"\" index=\"40\" type=\"2\"";
    ASSERT_NE(text.find(at_40), std::string::npos);
    text.replace(text.find(at_40), at_40.size(), "<Mark name=\"P40\" index=\"40\" type=\"5\"");
    test_support::ScratchFolder::write_file(marks, text);
    zero_record(rig_.sandbox.today() / "track.0", 10);

    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_FALSE(document_->takes_mark(mark_kind_disconnect));
    // Read while the Document records on: a kill now would leave these.
    const TrackMarks saved((rig_.sandbox.today() / "track").u16string());
    const auto pushpin = std::find_if(saved.marks.begin(), saved.marks.end(),
                                      [](const Mark& mark) { return mark.name == u"P40"; });
    ASSERT_NE(pushpin, saved.marks.end());
    EXPECT_EQ(pushpin->index, 39);
}

// Each file of today's track replaced by a link to a file outside: the link is set aside and
// never written through, its target stays as it was, and today's track goes on without the file.
TEST_F(DocumentTest, ALinkAmongTodaysFilesIsSetAsideAndNeverWrittenThrough)
{
    walk_from(0, 59);
    document_.reset();
    const fs::path recorded = rig_.sandbox.app() / "recorded";
    fs::copy(rig_.sandbox.today(), recorded);
    const fs::path outside = rig_.sandbox.app() / "outside.txt";
    const std::string text(680, 'x');
    std::vector<std::string> names = {"track.xml"};
    for (int level = 0; level <= 9; ++level)
        names.push_back("track." + std::to_string(level));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fs::remove_all(rig_.sandbox.today());
        fs::copy(recorded, rig_.sandbox.today());
        fs::remove_all(rig_.sandbox.track_folder());
        test_support::ScratchFolder::write_file(outside, text);
        const fs::path file = rig_.sandbox.today() / name;
        fs::remove(file);
        fs::create_symlink(outside, file);

        document_ = std::make_unique<Document>();
        document_->open_today_track();
        walk_from(100, 109);
        // Level 0 gone, the track goes on from the new fixes alone.
        const int kept = name == "track.0" ? 0 : 60;
        ASSERT_EQ(points(), kept + 10);
        EXPECT_TRUE(document_->track->track.check_levels());
        EXPECT_EQ(date_text(document_->track->date), u"2009-01-05");
        ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
        EXPECT_EQ(points_in_archive(rig_.sandbox, "2009-01-05"),
                  static_cast<std::uintmax_t>(kept + 10));
        // "New" deletes today's files, but not the link.
        document_.reset();
        document_ = std::make_unique<Document>();
        document_->open_today_track();
        ASSERT_EQ(document_->close_track(), ExportResult::exported);
        document_.reset();
        EXPECT_EQ(test_support::ScratchFolder::read_file(outside), text);
        const fs::path aside = rig_.sandbox.today() / (name + ".link");
        EXPECT_TRUE(fs::is_symlink(aside));
        EXPECT_EQ(fs::read_symlink(aside), outside);
        EXPECT_FALSE(fs::is_symlink(file));
    }
}

// The level files of today lost while the marks file stayed: the pushpins "P60" and "P80" that
// stood beyond the points left are never pinned on the points recorded later; their notes are
// kept beside today's track and in the archive.
TEST_F(DocumentTest, MarksBeyondThePointsAreKeptOffNewPointsWithTheirNotes)
{
    walk_from(0, 99);
    document_->add_pushpin(u"sixty", {60, std::nullopt});
    document_->add_pushpin(u"eighty", {80, std::nullopt});
    document_.reset();
    for (int level = 0; level <= 9; ++level)
        fs::remove(rig_.sandbox.today() / ("track." + std::to_string(level)));

    document_ = std::make_unique<Document>();
    document_->open_today_track();
    ASSERT_NE(document_->track, nullptr);
    EXPECT_EQ(document_->recorder.pushpin_state, RecorderState::pushpin_none);
    walk_from(3600, 3699);
    ASSERT_EQ(points(), 100);
    for (const Mark& mark : document_->track->marks)
        EXPECT_NE(mark.kind, mark_kind_pushpin) << mark.index;
    const fs::path kept = rig_.sandbox.today() / "track.xml.beyond";
    ASSERT_TRUE(fs::exists(kept));
    const std::string kept_text = test_support::ScratchFolder::read_file(kept);
    EXPECT_NE(kept_text.find("name=\"sixty\" index=\"60\" type=\"5\""), std::string::npos)
        << kept_text;
    EXPECT_NE(kept_text.find("name=\"eighty\" index=\"80\" type=\"5\""), std::string::npos)
        << kept_text;
    ASSERT_EQ(document_->export_kmz(document_->track, u""), ExportResult::exported);
    EXPECT_EQ(
        kmz_test::entry_text(rig_.sandbox.archive("2009-01-05").u16string(), u"track.xml.beyond"),
        kept_text);
    // A later start keeps them aside once.
    document_.reset();
    document_ = std::make_unique<Document>();
    document_->open_today_track();
    document_.reset();
    std::size_t kept_files = 0;
    for (const auto& entry : fs::directory_iterator(rig_.sandbox.today()))
        kept_files += entry.path().filename().string().starts_with("track.xml.beyond") ? 1 : 0;
    EXPECT_EQ(kept_files, 1u);
}

TEST_F(DocumentTest, NoDatedTrackOfTodayStartsWithoutTrack)
{
    document_->open_today_track();
    EXPECT_EQ(document_->track, nullptr);
    EXPECT_TRUE(hints_.codes.empty());
}

TEST_F(DocumentTest, DeletingTheDocumentSavesTheMarksAndClosesTheLevelFiles)
{
    walk_from(0, 9);
    document_.reset();
    EXPECT_EQ(rig_.sandbox.points_on_disk(), 10u);
    TrackMarks saved((rig_.sandbox.today() / "track").u16string());
    ASSERT_EQ(saved.marks.size(), 1u);
    EXPECT_NEAR(saved.marks[0].value, 18.0, 0.05);
}

TEST_F(DocumentTest, SettingsRoundTripAndTheLanguageTranslates)
{
    std::ofstream language(rig_.sandbox.app() / "Deutsch.lng", std::ios::binary);
    language << "\xFF\xFE";
    for (const char c : std::string("Warning Warnung\r\n"))
        language << c << '\0';
    language.close();
    document_->language = u"Deutsch";
    document_->unit_system = 2;
    document_->view_icons = true;
    document_->view_mode = 1;
    document_->save_settings();
    document_.reset();
    document_ = std::make_unique<Document>();
    EXPECT_EQ(document_->translate(u"Warning"), u"Warning");
    document_->load_settings();
    EXPECT_EQ(document_->language, u"Deutsch");
    EXPECT_EQ(document_->unit_system, 2);
    EXPECT_TRUE(document_->view_icons);
    EXPECT_EQ(document_->view_mode, 1);
    EXPECT_EQ(document_->translate(u"Warning"), u"Warnung");
    EXPECT_EQ(document_->dialogs_skin.translate(u"Warning"), u"Warnung");
}

TEST_F(DocumentTest, BestTrackFolderIsTheDocumentsFolder)
{
    EXPECT_EQ(document_->best_track_folder(), rig_.sandbox.track_folder().u16string());
}

} // namespace
