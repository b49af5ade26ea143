// The main program as the user meets it: the staged Marvento run as a real process on the
// headless display, in a program folder of the test's own, fed by nmea-replay on a
// pseudo-terminal registered as the saved receiver.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/track/stored_track.h"
#include "base/time/date_time.h"
#include "gps/geo/geodesy.h"
#include "gps/track/track.h"
#include "platform/text/utf8.h"
#include "tests/app/support/log_fixes.h"
#include "tests/app/support/program_fixture.h"
#include "tests/app/support/program_window.h"
#include "tests/app/support/shifted_log.h"
#include "tests/gps/kmz_support.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/child_process.h"
#include "tests/support/log_reader.h"
#include "tests/support/north_walk.h"
#include "tests/support/peer_command.h"
#include "tests/support/program_run.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/utc_time.h"

namespace {

using app_test::read_back;
using test_support::occurrences;
using test_support::ProgramFolder;
using test_support::ProgramRun;
using test_support::wait_for;

namespace fs = std::filesystem;

// The positions of the labels in the log, in the order given; npos for one that is missing.
std::vector<std::size_t> positions(const std::string& log, const std::vector<std::string>& labels)
{
    std::vector<std::size_t> found;
    for (const std::string& label : labels)
        found.push_back(log.find(label));
    return found;
}

const std::vector<std::string> step_labels = {
    "load start: ", " load0: ", " load1: ", " load2: ", " load3: ",
    " load4: ",     " load5: ", " load6: ", " load7: ", " load total: "};

// The day's distance, as the marks file keeps it and as the archive's one run tells it, of a day
// of the given plan recorded from today's early morning: each within `metres` of `expected`.
struct RecordedDay {
    const char* what;
    std::string plan;
    std::string options;
    double expected; // metres moved
    double metres;   // the noise that the count may leave behind
    // The stops that the archive tells, when the day is to be checked for them.
    std::optional<std::size_t> stops = std::nullopt;
};

class Program : public app_test::ProgramFixture {
protected:
    // The walk of a real receiver's log moved to today, in two logs of the test's folder: the
    // first as write_shifted_log writes it `loops` times over, `loop_seconds` apart, and the later
    // one once, ten minutes on. Both paths empty when they cannot be written.
    struct WalksToday {
        std::string first;
        std::string later;
    };
    WalksToday walks_today(int loops = 1, std::int64_t loop_seconds = 0)
    {
        const fs::path scratch = folder_.path() / "logs";
        fs::create_directories(scratch);
        const std::string walk = MARVENTO_TEST_DATA "/nmea/haicom-305N.log";
        const std::int64_t to_today = app_test::shift_to_today(walk);
        WalksToday walks{(scratch / "first.log").string(), (scratch / "later.log").string()};
        if (!app_test::write_shifted_log(walk, walks.first, to_today, loops, loop_seconds) ||
            !app_test::write_shifted_log(walk, walks.later, to_today + 600))
            return {};
        return walks;
    }

    // Runs the program on a receiver that replays `log` (at 20 times its pace, speaking once the
    // program has set its port to the registry's 4800 baud so no epoch is lost to the port's
    // opening, unless the replay's arguments say otherwise) until the log, started afresh, tells
    // of the port lost at the replay's end, then sends it `signal` and expects it to end with
    // `status` (none for a killed program).
    void record_until_port_lost(const std::string& log, int signal, std::optional<int> status,
                                std::vector<std::string> replay = {"--pace", "20", "--baud",
                                                                   "4800"})
    {
        fs::remove(folder_.path() / "Marvento.txt");
        test_support::ReplayPeer receiver(log, std::move(replay));
        write_registry(receiver.path());
        ProgramRun run(folder_.program(), {});
        ASSERT_TRUE(wait_for([&] { return folder_.log().find(" port lost") != std::string::npos; }))
            << folder_.log();
        run.signal(signal);
        EXPECT_EQ(run.wait(), status);
    }

    // Serves the log `first` (moved to today as the walk is when `to_today`), then today's
    // walk with its spike, until the port is lost, and ends the program by SIGTERM: its
    // archive is today's alone and holds the walk's true epochs, all but the spike, as one run
    // along 46.5 N, each at its place 2 m east of the one before.
    void expect_todays_walk_alone_after(const std::string& first, bool to_today);

    // Records the day early today, ends the program by SIGTERM, and expects its distance.
    void expect_recorded_distance(const RecordedDay& day);
};

TEST_F(Program, LogsEveryStepInOrderAndExportsTodaysTrackWhenInterrupted)
{
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now"});
    ASSERT_FALSE(receiver.path().empty());
    write_registry(receiver.path());
    fs::remove_all(documents());

    ProgramRun run(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] { return folder_.log().find(" load total: ") != std::string::npos; }));
    ASSERT_TRUE(wait_for_first_fix()) << "a fix was recorded";
    // The signals after the first, as an impatient user's, do not cut the export short.
    for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGTERM})
        run.signal(number);
    EXPECT_EQ(run.wait(), 0);

    const std::string log = folder_.log();
    const std::vector<std::size_t> at = positions(log, step_labels);
    for (std::size_t i = 0; i < at.size(); ++i) {
        ASSERT_NE(at[i], std::string::npos) << step_labels[i];
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]) << step_labels[i];
        }
    }
    EXPECT_TRUE(
        std::regex_search(log, std::regex("load start: -?[0-9]+ load0: [0-9]+\\.[0-9]{6}\n")));
    EXPECT_TRUE(std::regex_search(log, std::regex(" load total: [0-9]+\\.[0-9]{6}\n")));

    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(documents()))
        archives.push_back(entry.path());
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_TRUE(std::regex_match(archives[0].filename().string(),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}\\.kmz")));
    int status = -1;
    const std::string read_back =
        peer::output_of("ogrinfo -ro -al " + archives[0].string() + " 2>&1", status);
    EXPECT_EQ(status, 0) << read_back;
    EXPECT_NE(read_back.find("LINESTRING"), std::string::npos) << read_back;
}

TEST_F(Program, AfterAKillTheNextStartReopensTodaysTrackWithADisconnectMark)
{
    {
        test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now"});
        write_registry(receiver.path());
        ProgramRun run(folder_.program(), {});
        ASSERT_TRUE(wait_for_first_fix());
        run.signal(SIGKILL);
        EXPECT_EQ(run.wait(), std::nullopt);
    }
    EXPECT_EQ(test_support::ScratchFolder::read_file(marks()).find("type=\"3\""),
              std::string::npos);

    write_registry("");
    ProgramRun restart(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(marks()).find("type=\"3\"") !=
               std::string::npos;
    })) << test_support::ScratchFolder::read_file(marks());
    restart.signal(SIGTERM);
    EXPECT_EQ(restart.wait(), 0);
}

// The level-0 points of a track's files, as longitude and latitude.
std::vector<std::pair<double, double>> stored_points(const fs::path& base)
{
    gps::Track track(platform::utf8_to_utf16(base.string()));
    std::vector<std::pair<double, double>> points;
    for (std::int32_t i = 0; i < track.get_count(0); ++i) {
        const gps::Point point = track.point_at(i);
        points.emplace_back(point.longitude, point.latitude);
    }
    return points;
}

// The indices of the level-0 points of a track's files that follow a gap: more than a minute
// after the point before, or older than it.
std::vector<std::size_t> points_after_gaps(const fs::path& base)
{
    gps::Track track(platform::utf8_to_utf16(base.string()));
    std::vector<std::size_t> after_gaps;
    for (std::int32_t i = 1; i < track.get_count(0); ++i) {
        const double step = track.point_at(i).time.diff_seconds(track.point_at(i - 1).time);
        if (step > 60.0 || step < 0.0)
            after_gaps.push_back(static_cast<std::size_t>(i));
    }
    return after_gaps;
}

// The vertices of every LineString of ogr2ogr's GeoJSON of an archive, a run each, in order.
// Read by hand: a regular expression over a day's coordinates recurses once per character.
std::vector<std::vector<std::pair<double, double>>> line_strings(const std::string& json)
{
    static const std::string opening = "\"LineString\", \"coordinates\": [ ";
    std::vector<std::vector<std::pair<double, double>>> lines;
    for (std::size_t at = json.find(opening); at != std::string::npos;
         at = json.find(opening, at)) {
        at += opening.size();
        const std::size_t end = json.find(" ] }", at);
        auto& vertices = lines.emplace_back();
        for (std::size_t v = json.find("[ ", at); v < end; v = json.find("[ ", v)) {
            char* rest = nullptr;
            const double longitude = std::strtod(json.c_str() + v + 2, &rest);
            const double latitude = std::strtod(rest + 1, &rest);
            vertices.emplace_back(longitude, latitude);
            v = static_cast<std::size_t>(rest - json.c_str());
        }
        at = end;
    }
    return lines;
}

// A recorder killed, its marks file then lost, and a start on the same day: the day's points
// from before the kill and from after the start all reach the archive of the exit.
TEST_F(Program, AfterAKillAndTheLossOfTheMarksFileTheArchiveHoldsTheWholeDay)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const fs::path today = folder_.path() / "tracks" / "today";
    // Two walks today with a gap of more than a minute between them: the Disconnect mark of the
    // gap brings the first walk's points to disk. The start later walks again ten minutes on.
    const WalksToday walks = walks_today(2, 160);
    ASSERT_FALSE(walks.first.empty());
    const std::string& before_kill = walks.first;
    const std::string& after_start = walks.later;
    fs::remove_all(documents());
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(before_kill, SIGKILL, std::nullopt));
    const std::vector<std::pair<double, double>> killed = stored_points(today / "track");
    ASSERT_GT(killed.size(), 10u);
    ASSERT_TRUE(fs::remove(today / "track.xml"));
    fs::remove(folder_.path() / "Marvento.txt");

    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(after_start, SIGTERM, 0));

    const std::vector<std::pair<double, double>> day = stored_points(today / "track");
    ASSERT_GT(day.size(), killed.size() + 10) << "the start recorded after the kept points";
    for (std::size_t i = 0; i < killed.size(); ++i) {
        ASSERT_NEAR(day[i].first, killed[i].first, 1e-9) << i;
        ASSERT_NEAR(day[i].second, killed[i].second, 1e-9) << i;
    }
    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    // The day's archive goes with the test: the tests after it count today's archives.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &archive, [](const fs::path* path) { fs::remove(*path); });
    ASSERT_TRUE(fs::exists(archive)) << folder_.log();
    const std::string json = read_back(archive);
    std::vector<std::pair<double, double>> vertices;
    std::vector<std::size_t> line_starts;
    for (const auto& run : line_strings(json)) {
        line_starts.push_back(vertices.size());
        vertices.insert(vertices.end(), run.begin(), run.end());
    }
    // Every point once, in order: no line steps across the gap between the kill and the start,
    // where a line begins.
    ASSERT_EQ(vertices.size(), day.size()) << json;
    for (std::size_t i = 0; i < day.size(); ++i) {
        ASSERT_NEAR(vertices[i].first, day[i].first, 1e-6) << i;
        ASSERT_NEAR(vertices[i].second, day[i].second, 1e-6) << i;
    }
    const std::vector<std::size_t> after_gaps = points_after_gaps(today / "track");
    EXPECT_FALSE(after_gaps.empty());
    for (const std::size_t first : after_gaps)
        EXPECT_NE(std::find(line_starts.begin(), line_starts.end(), first), line_starts.end())
            << "no line begins at point " << first << " after a gap";
}

// "2009-01-05T10:00:02Z" of a UTC time, as ski-day takes its start.
std::string start_text(const DateTime& utc)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.year(), utc.month(),
                  utc.day(), utc.hour(), utc.minute(), static_cast<int>(utc.seconds()));
    return text;
}

// The day of the plan (ski-day's lines), from the start at the latitude, as ski-day writes it
// in the folder; `options`, each after a blank, are the tool's others.
std::string write_day(const fs::path& folder, const std::string& name, const std::string& start,
                      double latitude, const std::string& plan_lines,
                      const std::string& options = "")
{
    const fs::path plan = folder / (name + ".plan");
    std::ofstream(plan) << plan_lines;
    const std::string log = (folder / (name + ".nmea")).string();
    char latitude_text[32];
    std::snprintf(latitude_text, sizeof latitude_text, "%.9f", latitude);
    int status = -1;
    const std::string errors = peer::output_of(
        MARVENTO_BINARY_DIR "/tools/ski-day '" + log + "' --plan '" + plan.string() + "' --start " +
            start + " --latitude " + latitude_text + options + " 2>&1",
        status);
    EXPECT_EQ(status, 0) << errors;
    return log;
}

// A walk north at 2 m/s (up 1 m: a lift rises), from the start at the latitude. It begins with
// ten minutes standing at the start: what the replay serves before the recorder opens its port
// lies there.
std::string write_walk(const fs::path& folder, const std::string& name, const std::string& start,
                       double latitude, int seconds)
{
    return write_day(folder, name, start, latitude,
                     "stand 600\nlift " + std::to_string(2 * seconds) + " 1 " +
                         std::to_string(seconds) + "\n");
}

// The UTC moment `seconds` from now.
DateTime utc_from_now(std::int64_t seconds)
{
    constexpr std::int64_t seconds_1601_to_1970 = 11644473600;
    const auto since_1970 = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    return DateTime::from_ticks(static_cast<std::uint64_t>(
        (since_1970 + seconds + seconds_1601_to_1970) * DateTime::ticks_per_second));
}

// The UTC moment `seconds` before now, but not before ten seconds past today's midnight (UTC):
// a fresh build refuses fixes dated before the day it was built, and under UTC a fix of
// yesterday is of another day than the device's clock. A test's day then stays today's however
// soon after midnight it runs.
DateTime earlier_today(std::int64_t seconds)
{
    const DateTime now = utc_from_now(0);
    const std::int64_t of_day =
        now.hour() * 3600 + now.minute() * 60 + static_cast<std::int64_t>(now.seconds());
    return utc_from_now(-std::min(seconds, of_day - 10));
}

// "2009-01-05" of a moment.
std::string date_of(const DateTime& moment)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", moment.year(), moment.month(), moment.day());
    return text;
}

// The vertices of every line of an archive, as ogr2ogr reads it back, one after the other.
std::vector<std::pair<double, double>> vertices_of(const fs::path& archive)
{
    std::vector<std::pair<double, double>> vertices;
    for (const auto& run : line_strings(read_back(archive)))
        vertices.insert(vertices.end(), run.begin(), run.end());
    return vertices;
}

// The names of the files of a folder, sorted.
std::vector<std::string> file_names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The length of the lines of an archive, each from its first vertex to its last.
double lines_length(const std::string& json)
{
    double length = 0.0;
    for (const auto& line : line_strings(json)) {
        for (std::size_t i = 1; i < line.size(); ++i) {
            gps::Point a;
            gps::Point b;
            a.longitude = line[i - 1].first;
            a.latitude = line[i - 1].second;
            b.longitude = line[i].first;
            b.latitude = line[i].second;
            length += gps::distance(a, b, false);
        }
    }
    return length;
}

// The day's distance as today's marks file keeps it: the Track_begin mark's value.
double day_distance(const fs::path& marks)
{
    const std::string text = test_support::ScratchFolder::read_file(marks);
    std::smatch found;
    if (!std::regex_search(text, found, std::regex("type=\"6\" value=\"([0-9.]+)\"")))
        return -1.0;
    return std::stod(found[1]);
}

// A walk of 1500 fixes killed once 1024 points reached the level files (a level buffer), and a
// start that walks on from the last of them for 300 more, ended by SIGTERM: the day's distance is
// the length of the archive's line (the step across the restart, which it does not count, is
// within the second walk's standing start).
TEST_F(Program, AfterAKillAndARestartTheDaysDistanceIsTheLengthOfTheLine)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    fs::remove_all(documents());
    const fs::path base = folder_.path() / "tracks" / "today" / "track";
    // Early today, so that both walks lie in today whenever the test runs.
    const std::string first_walk =
        write_walk(folder_.path(), "first", app_test::today_text() + "T00:00:10Z", 46.5, 1500);
    const std::vector<std::string> fast{"--pace", "2000"};
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(first_walk, SIGKILL, std::nullopt, fast));
    gps::Point last;
    {
        const gps::Track killed(platform::utf8_to_utf16(base.string()));
        ASSERT_GE(killed.get_count(0), 1024);
        ASSERT_LT(killed.get_count(0), 2100) << "the kill lost the fixes still in the buffer";
        last = killed.point_at(killed.get_count(0) - 1);
    }
    const std::string second_walk = write_walk(
        folder_.path(), "second",
        start_text(DateTime::from_ticks(last.time.ticks() + 2 * DateTime::ticks_per_second)),
        last.latitude, 300);
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(second_walk, SIGTERM, 0, fast));

    const double line = lines_length(read_back(documents() / (app_test::today_text() + ".kmz")));
    fs::remove_all(documents());
    ASSERT_GT(line, 2.0 * 300) << folder_.log();
    EXPECT_NEAR(day_distance(base.string() + ".xml"), line, 5.0);
}

// The recorder left on while the receiver is off for a day: 30 fixes half an hour ago (or just
// after midnight UTC, whichever is later), then 60 fixes a day and up to 15 min later (ski-day
// takes a gap of a day at most), all in one track. The exit's
// archive holds the 90, and after a start that reopens today's track (and repairs it) the archive
// of its exit still holds them all.
TEST_F(Program, TwoEveningsOfOneTrackStayWholeAfterARestart)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    fs::remove_all(documents());
    const fs::path base = folder_.path() / "tracks" / "today" / "track";
    const DateTime start = earlier_today(30 * 60);
    // The second evening ends at least a minute before a day from now: a fix farther from the
    // device's clock is refused.
    const std::int64_t ago = static_cast<std::int64_t>(utc_from_now(0).diff_seconds(start));
    const std::int64_t more = std::min<std::int64_t>(901, ago - 150);
    if (more <= 60)
        GTEST_SKIP() << "two evenings more than a day apart, the first today and the second "
                        "within a day of the clock, need a first evening begun "
                     << 150 + 61 << " s ago at least; it is " << ago << " s after midnight (UTC)";
    const std::string evenings =
        write_day(folder_.path(), "evenings", start_text(start), 46.5,
                  "lift 58 1 29\ngap 86400\ngap " + std::to_string(more) + "\nlift 120 1 60\n");
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(evenings, SIGTERM, 0));
    const std::vector<std::pair<double, double>> recorded = stored_points(base);
    ASSERT_EQ(recorded.size(), 90u) << folder_.log();
    const fs::path archive = documents() / (date_of(start) + ".kmz");
    ASSERT_EQ(vertices_of(archive).size(), 90u);

    fs::remove(folder_.path() / "Marvento.txt");
    write_registry("");
    {
        ProgramRun restart(folder_.program(), {});
        ASSERT_TRUE(
            wait_for([&] { return folder_.log().find(" load total: ") != std::string::npos; }));
        restart.signal(SIGTERM);
        EXPECT_EQ(restart.wait(), 0);
    }
    EXPECT_EQ(folder_.log().find("more than a day"), std::string::npos) << folder_.log();
    EXPECT_EQ(stored_points(base), recorded);
    EXPECT_EQ(file_names(documents()), std::vector<std::string>{archive.filename().string()});
    const std::vector<std::pair<double, double>> vertices = vertices_of(archive);
    fs::remove_all(documents());
    ASSERT_EQ(vertices.size(), recorded.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        ASSERT_NEAR(vertices[i].first, recorded[i].first, 1e-6) << i;
        ASSERT_NEAR(vertices[i].second, recorded[i].second, 1e-6) << i;
    }
}

// Three runs of 60 fixes each, a minute apart, the second in a zone a day ahead of the others
// (a device carried across the date line): the second's day switch archives the first run's
// track, and the third's archives the second's and begins a track of the first's date again.
// That track's exit takes the next free name of the date: no archive is written over, and every
// archive holds its run's 60 fixes.
TEST_F(Program, ThreeTracksOfTwoDatesKeepEachArchiveWhole)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    fs::remove_all(documents());
    const DateTime first = earlier_today(30 * 60);
    const DateTime last = test_support::seconds_after(first, 5 * 60);
    // Two zones a day apart, the western one without a midnight during the runs.
    int west = 12;
    if (date_of(test_support::seconds_after(first, -west * 3600)) !=
        date_of(test_support::seconds_after(last, -west * 3600)))
        west = 11;
    const std::string west_zone = "WWW" + std::to_string(west);
    const std::string east_zone = "EEE-" + std::to_string(24 - west);
    const std::string date = date_of(test_support::seconds_after(first, -west * 3600));
    const std::string next_date = date_of(test_support::seconds_after(first, (24 - west) * 3600));
    const struct {
        const std::string& zone;
        std::int64_t after_first;
    } runs[] = {{west_zone, 0}, {east_zone, 120}, {west_zone, 240}};
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        const test_support::ScopedEnvironment zone("TZ", runs[i].zone);
        const std::string log =
            write_day(folder_.path(), "run" + std::to_string(i + 1),
                      start_text(test_support::seconds_after(first, runs[i].after_first)),
                      46.5 + 0.01 * static_cast<double>(i), "lift 118 1 59\n");
        ASSERT_NO_FATAL_FAILURE(record_until_port_lost(log, SIGTERM, 0));
    }

    const std::vector<std::string> archives = {date + ".kmz", date + "_1.kmz", next_date + ".kmz"};
    ASSERT_EQ(file_names(documents()), archives) << folder_.log();
    // Run 1 in the date's archive, run 3 in its first numbered one, run 2 in the next date's.
    const double latitudes[] = {46.5, 46.52, 46.51};
    for (std::size_t k = 0; k < archives.size(); ++k) {
        SCOPED_TRACE(archives[k]);
        const std::vector<std::pair<double, double>> vertices =
            vertices_of(documents() / archives[k]);
        ASSERT_EQ(vertices.size(), 60u);
        for (const auto& [longitude, latitude] : vertices)
            EXPECT_NEAR(latitude, latitudes[k] + 0.0005, 0.0006);
    }
    fs::remove_all(documents());
}

// An hour on a table between two walks of 450 m, the receiver reporting speed 0 while its
// positions jitter by up to 3 m: the archive has the stop the day begins with and the hour's,
// and the day's distance and its run's Distance are the walks' alone.
TEST_F(Program, RestWithJitterBetweenTwoWalksAddsNoDistance)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    fs::remove_all(documents());
    // Early today, so that the day lies in today whenever the test runs; it begins standing,
    // as what the replay serves before the recorder opens its port lies there.
    const std::string log =
        write_day(folder_.path(), "rest", app_test::today_text() + "T00:00:10Z", 46.5,
                  "stand 300\nlift 450 1 225\nstand 3600\nlift 450 1 225\n",
                  " --rest-speed 0 --rest-jitter 3");
    ASSERT_NO_FATAL_FAILURE(
        record_until_port_lost(log, SIGTERM, 0, {"--pace", "400", "--baud", "4800"}));
    const std::string json = read_back(documents() / (app_test::today_text() + ".kmz"));
    fs::remove_all(documents());
    ASSERT_FALSE(json.empty()) << folder_.log();
    EXPECT_NEAR(day_distance(folder_.path() / "tracks" / "today" / "track.xml"), 900.0, 5.0);
    EXPECT_EQ(occurrences(json, "Stop "), 2u) << json;
    EXPECT_EQ(line_strings(json).size(), 1u) << json;
    const std::vector<double> distances = kmz_test::run_distances(json, "Distance", "m", "km");
    ASSERT_EQ(distances.size(), 1u) << json;
    EXPECT_NEAR(distances[0], 900.0, 5.0) << json;
}

// A steep climb at 1.2 km/h, 400 m up over 1,200 m walked (1,131 m along the ground), after a
// minute standing, at hdop 0.9, 2 and 5: the day's distance and its run's Distance are what was
// walked, within the noise of the fixes.
TEST_F(Program, ASlowClimbKeepsWhatWasClimbed)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const std::string climb = "stand 60\nlift 1131.371 400 3600\nstand 60\n";
    const RecordedDay days[] = {
        {"hdop 0.9", climb, " --rest-speed 0", 1200.0, 12.0},
        {"hdop 2", climb, " --rest-speed 0 --hdop 2", 1200.0, 22.0},
        {"hdop 5", climb, " --rest-speed 0 --hdop 5", 1200.0, 52.0},
    };
    for (const RecordedDay& day : days)
        ASSERT_NO_FATAL_FAILURE(expect_recorded_distance(day)) << day.what;
}

// The same climb at 1.2 km/h beginning the recording, its receiver reporting its speed, at hdop
// 0.9, 2 and 5: slow movement makes no stop, though every fix reports a speed below walking pace.
TEST_F(Program, ASlowClimbThatBeginsTheRecordingMakesNoStop)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const std::string climb = "lift 1131.371 400 3600\n";
    const RecordedDay days[] = {
        {"hdop 0.9", climb, " --rest-speed 0", 1200.0, 12.0, 0},
        {"hdop 2", climb, " --rest-speed 0 --hdop 2", 1200.0, 22.0, 0},
        {"hdop 5", climb, " --rest-speed 0 --hdop 5", 1200.0, 52.0, 0},
    };
    for (const RecordedDay& day : days)
        ASSERT_NO_FATAL_FAILURE(expect_recorded_distance(day)) << day.what;
}

// Walks whose receiver leaves RMC's speed field empty (GGA, GSA and RMC at 1 Hz): 3 km/h for
// an hour, 5 and 20 km/h for ten minutes, 40 km/h at hdop 2 for ten minutes. An empty speed is
// none, not 0: each walk's distance is its length.
TEST_F(Program, AWalkWhoseSpeedIsLeftOutKeepsItsLength)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const RecordedDay days[] = {
        {"3 km/h", "stand 10\nlift 3000 1 3600\n", " --no-speed", 3000.0, 12.0},
        {"5 km/h", "stand 10\nlift 833 1 600\n", " --no-speed", 833.0, 12.0},
        {"20 km/h", "stand 10\nlift 3333 1 600\n", " --no-speed", 3333.0, 12.0},
        {"40 km/h, hdop 2", "stand 10\nlift 6667 1 600\n", " --no-speed --hdop 2", 6667.0, 22.0},
    };
    for (const RecordedDay& day : days)
        ASSERT_NO_FATAL_FAILURE(expect_recorded_distance(day)) << day.what;
}

// The synthetic ski day (ski-day's own plan of three lifts and three runs), its receiver at rest
// reporting 0.1 m/s or 0, served in real time's order on either edition: every fix reaches
// today's track, one a second, the first of each run too, where the speed goes from rest to 7.5,
// 9 and 12 m/s in a second.
TEST_F(Program, EveryFixOfTheSkiDayIsRecordedOnEitherEdition)
{
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const fs::path log = folder_.path() / "ski.nmea";
    const fs::path summary = folder_.path() / "ski.txt";
    for (const char* device : {"pocketpc:240x320", "smartphone:176x220"}) {
        for (const char* rest : {"0.1", "0"}) {
            SCOPED_TRACE(std::string(device) + ", at rest " + rest + " m/s");
            const test_support::ScopedEnvironment edition("MARVENTO_DEVICE", device);
            fs::remove_all(documents());
            fs::remove_all(folder_.path() / "tracks");
            int status = -1;
            const std::string errors = peer::output_of(
                MARVENTO_BINARY_DIR "/tools/ski-day '" + log.string() + "' --summary '" +
                    summary.string() + "' --start " + app_test::today_text() +
                    "T00:00:10Z --rest-speed " + rest + " 2>&1",
                status);
            ASSERT_EQ(status, 0) << errors;
            const std::string day = test_support::ScratchFolder::read_file(summary);
            const std::size_t fixes = std::stoul(day.substr(day.find("fixes=") + 6));
            ASSERT_NO_FATAL_FAILURE(record_until_port_lost(log.string(), SIGTERM, 0,
                                                           {"--pace", "400", "--baud", "4800"}));
            gps::Track track(
                platform::utf8_to_utf16((folder_.path() / "tracks" / "today" / "track").string()));
            ASSERT_EQ(static_cast<std::size_t>(track.get_count(0)), fixes) << folder_.log();
            for (std::int32_t i = 1; i < track.get_count(0); ++i)
                ASSERT_NEAR(track.point_at(i).time.diff_seconds(track.point_at(i - 1).time), 1.0,
                            1e-3)
                    << "the step to point " << i;
        }
    }
    fs::remove_all(documents());
}

// A lone fix between two gaps of two minutes: the recorder marks both gaps, the lone fix's run
// draws no line of one point, and each run tells its Distance once.
TEST_F(Program, ALoneFixBetweenTwoGapsDrawsNoLineOfOnePoint)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    fs::remove_all(documents());
    const DateTime start = earlier_today(30 * 60);
    const std::string log =
        write_day(folder_.path(), "lone", start_text(start), 46.5,
                  "stand 120\nlift 20 1 10\ngap 120\nstand 1\ngap 120\nlift 20 1 10\n");
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(log, SIGTERM, 0));
    const std::string json = read_back(documents() / (date_of(start) + ".kmz"));
    ASSERT_FALSE(json.empty()) << folder_.log();
    const auto lines = line_strings(json);
    // The day's line (from the first fix recorded, however many a start misses before it opens
    // the port) and the line after the second gap.
    ASSERT_EQ(lines.size(), 2u) << json;
    EXPECT_GE(lines[0].size(), 11u) << json;
    EXPECT_EQ(lines[1].size(), 10u) << json;
    // Three runs (the day's, the lone fix's and the one after the second gap), each a placemark
    // with its Distance once.
    EXPECT_EQ(occurrences(json, "Distance"), 3u) << json;
    fs::remove_all(documents());
}

void Program::expect_recorded_distance(const RecordedDay& day)
{
    fs::remove_all(documents());
    fs::remove_all(folder_.path() / "tracks");
    const std::string log = write_day(folder_.path(), "day", app_test::today_text() + "T00:00:10Z",
                                      46.5, day.plan, day.options);
    ASSERT_NO_FATAL_FAILURE(
        record_until_port_lost(log, SIGTERM, 0, {"--pace", "400", "--baud", "4800"}));
    const std::string json = read_back(documents() / (app_test::today_text() + ".kmz"));
    fs::remove_all(documents());
    ASSERT_FALSE(json.empty()) << folder_.log();
    EXPECT_NEAR(day_distance(folder_.path() / "tracks" / "today" / "track.xml"), day.expected,
                day.metres);
    EXPECT_EQ(line_strings(json).size(), 1u) << json;
    const std::vector<double> distances = kmz_test::run_distances(json, "Distance", "m", "km");
    ASSERT_EQ(distances.size(), 1u) << json;
    // Beyond a kilometre the archive tells it to a tenth of one.
    const double told = day.expected >= 1000.0 ? 50.0 : 0.5;
    EXPECT_NEAR(distances[0], day.expected, day.metres + told) << json;
    if (day.stops) {
        EXPECT_EQ(occurrences(json, "Stop "), *day.stops) << json;
    }
}

void Program::expect_todays_walk_alone_after(const std::string& first, bool to_today)
{
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const std::string walk = MARVENTO_TEST_DATA "/nmea/walk-with-spike.log";
    const std::int64_t shift = app_test::shift_to_today(walk);
    const std::string served = (folder_.path() / "served.log").string();
    const std::string first_today = (folder_.path() / "first.log").string();
    const std::string walk_today = (folder_.path() / "walk.log").string();
    ASSERT_TRUE(app_test::write_shifted_log(first, first_today, to_today ? shift : 0));
    ASSERT_TRUE(app_test::write_shifted_log(walk, walk_today, shift));
    {
        std::ofstream out(served, std::ios::binary);
        out << std::ifstream(first_today).rdbuf() << std::ifstream(walk_today).rdbuf();
    }
    fs::remove_all(documents());
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(served, SIGTERM, 0));

    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &archive, [](const fs::path* path) { fs::remove(*path); });
    std::vector<std::string> archives;
    for (const fs::directory_entry& entry : fs::directory_iterator(documents()))
        archives.push_back(entry.path().filename().string());
    EXPECT_EQ(archives, std::vector<std::string>{archive.filename().string()}) << folder_.log();
    ASSERT_TRUE(fs::exists(archive));
    const std::string json = read_back(archive);
    const auto runs = line_strings(json);
    ASSERT_EQ(runs.size(), 1u) << json;
    // The walk's 60 epochs, less the spike's (the 31st).
    ASSERT_EQ(runs[0].size(), 59u) << json;
    const double metres_per_degree_east = 111319.49079327358 * std::cos(46.5 * M_PI / 180);
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        const double second = static_cast<double>(i >= 30 ? i + 1 : i);
        EXPECT_NEAR(runs[0][i].second, 46.5, 1e-6) << i;
        EXPECT_NEAR(runs[0][i].first, 7.25 + 2.0 * second / metres_per_degree_east, 1e-5) << i;
    }
}

// Real receivers that leave fields of their GGA empty (the logs' three shapes), or leave GGA
// out of some epochs or of all, every RMC with status A: the archive written at SIGTERM holds
// every epoch of the walk as one run.
struct WalkShape {
    const char* log;
    std::size_t epochs;
    friend void PrintTo(const WalkShape& shape, std::ostream* out) { *out << shape.log; }
};

class ProgramGgaShapes : public Program, public testing::WithParamInterface<WalkShape> {};

TEST_P(ProgramGgaShapes, EveryFixOfTheWalkReachesTodaysArchive)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const std::string walk = MARVENTO_TEST_DATA "/nmea/" + std::string(GetParam().log);
    const std::string served = (folder_.path() / "walk.log").string();
    ASSERT_TRUE(app_test::write_shifted_log(walk, served, app_test::shift_to_today(walk)));
    fs::remove_all(documents());
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(served, SIGTERM, 0));

    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &archive, [](const fs::path* path) { fs::remove(*path); });
    ASSERT_TRUE(fs::exists(archive)) << folder_.log();
    const std::string json = read_back(archive);
    const auto runs = line_strings(json);
    ASSERT_EQ(runs.size(), 1u) << json;
    ASSERT_EQ(runs[0].size(), GetParam().epochs) << json;
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_NEAR(runs[0][i].second, 46.5, 1e-6) << i;
        // 2 m east a second; the log's minutes have four decimals, the archive's degrees six.
        EXPECT_NEAR(runs[0][i].first, 7.25 + 0.001566 * static_cast<double>(i) / 60, 3e-6) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Receivers, ProgramGgaShapes,
                         testing::Values(WalkShape{"gga-empty-quality.log", 20},
                                         WalkShape{"gga-dgps-00-satellites.log", 20},
                                         WalkShape{"gga-empty-count-hdop-altitude.log", 20},
                                         WalkShape{"rmc-only.log", 40},
                                         WalkShape{"garmin-no-gga.log", 20},
                                         WalkShape{"gga-missing-epochs.log", 37}),
                         [](const auto& info) {
                             std::string name = info.param.log;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Today at 12:00 UTC.
DateTime todays_noon()
{
    const DateTime now = DateTime::utc_now();
    return test_support::utc(now.year(), now.month(), now.day(), 12);
}

// The RMC and GGA of epoch i of a walk east at 2 m/s along 46.5 N from 7.25 E, dated `time`, and
// `north` metres north of the walk.
std::string walk_epoch(const DateTime& time, int i, double north = 0.0)
{
    char date[16];
    char clock[16];
    char place[48];
    std::snprintf(date, sizeof date, "%02d%02d%02d", time.day(), time.month(), time.year() % 100);
    std::snprintf(clock, sizeof clock, "%02d%02d%02d.00", time.hour(), time.minute(),
                  static_cast<int>(time.seconds()));
    std::snprintf(place, sizeof place, "46%07.4f,N,007%07.4f,E",
                  30.0 + north / gps::metres_per_degree_latitude * 60, 15.0 + 0.001566 * i);
    return nmea_test::sentence(std::string("GPRMC,") + clock + ",A," + place + ",3.9,90.0," + date +
                               ",,,A") +
           nmea_test::sentence(std::string("GPGGA,") + clock + "," + place +
                               ",1,08,1.0,1200.0,M,48.0,M,,");
}

// The longitudes of the walk's epochs, in order.
std::vector<double> walk_longitudes(const std::vector<int>& epochs)
{
    std::vector<double> longitudes;
    for (const int i : epochs)
        longitudes.push_back(7.25 + 0.001566 * i / 60);
    return longitudes;
}

// The longitudes of every vertex of the archive's lines, in order; each vertex on 46.5 N.
std::vector<double> archived_longitudes(const fs::path& archive)
{
    std::vector<double> longitudes;
    for (const auto& run : line_strings(read_back(archive)))
        for (const auto& [longitude, latitude] : run) {
            EXPECT_NEAR(latitude, 46.5, 1e-6);
            longitudes.push_back(longitude);
        }
    return longitudes;
}

void expect_longitudes(const std::vector<double>& archived, const std::vector<double>& expected)
{
    ASSERT_EQ(archived.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(archived[i], expected[i], 3e-6) << i;
}

// The epochs first to last, each once.
std::vector<int> epoch_range(int first, int last)
{
    std::vector<int> epochs;
    for (int i = first; i <= last; ++i)
        epochs.push_back(i);
    return epochs;
}

std::vector<int> joined(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The walk's epochs that an archive holds, in order, as ogr2ogr reads it back (an epoch's
// longitude is its own, and so is its time).
std::vector<int> archived_epochs(const fs::path& archive)
{
    std::vector<int> epochs;
    for (const double longitude : archived_longitudes(archive))
        epochs.push_back(static_cast<int>(std::lround((longitude - 7.25) * 60 / 0.001566)));
    return epochs;
}

// One step of a day of restarts: a run of the recorder on a receiver that serves the epochs of
// today's walk (dated today noon plus the epoch, in seconds) and ends by SIGTERM; or, between
// two runs, an archive renamed as the track list would, given by its name without ".kmz", the
// date standing for today's.
struct RestartStep {
    std::vector<int> epochs;
    std::string renamed_from;
    std::string renamed_to;
};

struct RestartDay {
    const char* name;
    std::vector<RestartStep> steps;
    // Each archive at the end, named as a step names it, and the epochs it holds.
    std::map<std::string, std::vector<int>> archives;
};

// The names a step gives, with the date for today's.
std::string dated(const std::string& name)
{
    const std::string date = "<date>";
    const std::size_t at = name.find(date);
    return at == std::string::npos
               ? name
               : name.substr(0, at) + app_test::today_text() + name.substr(at + date.size());
}

class ProgramRestartDays : public Program, public testing::WithParamInterface<RestartDay> {};

// Run A records epochs 0 to 99 and ends; a later run's receiver sends 0 to 4 again (its first
// fixes sent twice, a log replayed), whose restart archives A as its own, then goes on at epoch
// 1000: that track begins with A's first fix but is another one. Every archive is read back by
// ogr2ogr: each track is in one archive alone, whole, under the name it took first, whatever
// archive shares its first fix or freed a name; every distinct fix served is in some archive,
// and no archive is the start of another (a stale copy).
TEST_P(ProgramRestartDays, EachTrackIsInOneArchiveAloneAndEveryFixInSome)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    fs::remove_all(documents());
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        new fs::path(documents()), [](const fs::path* path) {
            fs::remove_all(*path);
            delete path;
        });
    std::vector<int> served;
    int run = 0;
    for (const RestartStep& step : GetParam().steps) {
        if (!step.renamed_from.empty()) {
            fs::rename(documents() / (dated(step.renamed_from) + ".kmz"),
                       documents() / (dated(step.renamed_to) + ".kmz"));
            continue;
        }
        SCOPED_TRACE("run " + std::to_string(++run));
        const std::string log = (folder_.path() / ("run" + std::to_string(run) + ".log")).string();
        {
            std::ofstream out(log, std::ios::binary);
            for (const int i : step.epochs)
                out << walk_epoch(test_support::seconds_after(todays_noon(), i), i);
        }
        served.insert(served.end(), step.epochs.begin(), step.epochs.end());
        ASSERT_NO_FATAL_FAILURE(record_until_port_lost(log, SIGTERM, 0));
    }

    std::map<std::string, std::vector<int>> archives;
    for (const std::string& name : file_names(documents()))
        archives[fs::path(name).stem().string()] = archived_epochs(documents() / name);
    std::map<std::string, std::vector<int>> expected;
    for (const auto& [name, epochs] : GetParam().archives)
        expected[dated(name)] = epochs;
    EXPECT_EQ(archives, expected) << folder_.log();
    for (const int i : served)
        EXPECT_TRUE(std::any_of(archives.begin(), archives.end(),
                                [i](const auto& archive) {
                                    return std::find(archive.second.begin(), archive.second.end(),
                                                     i) != archive.second.end();
                                }))
            << "epoch " << i << " is in no archive";
    for (const auto& [name, epochs] : archives) {
        for (const auto& [other, longer] : archives) {
            if (name != other && epochs.size() <= longer.size()) {
                EXPECT_FALSE(std::equal(epochs.begin(), epochs.end(), longer.begin()))
                    << name << " is the start of " << other << ", a stale copy";
            }
        }
    }
}

const std::vector<int> run_a = epoch_range(0, 99);
const std::vector<int> replayed_start = epoch_range(0, 4);

INSTANTIATE_TEST_SUITE_P(
    SharedFirstFixes, ProgramRestartDays,
    testing::Values(
        // A later track sharing A's first fixes takes the next name.
        RestartDay{
            "ALaterTrackSharingTheFirstFixes",
            {{run_a, "", ""}, {joined(replayed_start, epoch_range(1000, 1299)), "", ""}},
            {{"<date>", run_a}, {"<date>_1", joined(replayed_start, epoch_range(1000, 1299))}}},
        // It ends at 45 points in "_1", and a run that goes on with it to 145 replaces "_1".
        RestartDay{
            "ThatTrackGoingOnInALaterRun",
            {{run_a, "", ""},
             {joined(replayed_start, epoch_range(1000, 1039)), "", ""},
             {epoch_range(1040, 1139), "", ""}},
            {{"<date>", run_a}, {"<date>_1", joined(replayed_start, epoch_range(1000, 1139))}}},
        // A's archive renamed between the runs frees the date's name: the track keeps "_1".
        RestartDay{
            "AFreedNameBeforeItsOwn",
            {{run_a, "", ""},
             {joined(replayed_start, epoch_range(1000, 1039)), "", ""},
             {{}, "<date>", "Ski day"},
             {epoch_range(1040, 1099), "", ""}},
            {{"Ski day", run_a}, {"<date>_1", joined(replayed_start, epoch_range(1000, 1099))}}}),
    [](const auto& info) { return std::string(info.param.name); });

// From the start, every other epoch lies 10 km north of the walk: the archive written at
// SIGTERM holds every true epoch, in order, and none of the far ones.
TEST_F(Program, EveryTrueFixIsArchivedWhenEveryOtherOneIsFarFromTheStart)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const std::string served = (folder_.path() / "alternating.log").string();
    std::vector<int> true_epochs;
    {
        std::ofstream out(served, std::ios::binary);
        for (int i = 0; i < 60; ++i) {
            out << walk_epoch(test_support::seconds_after(todays_noon(), i), i,
                              i % 2 ? 10000.0 : 0.0);
            if (i % 2 == 0)
                true_epochs.push_back(i);
        }
    }
    fs::remove_all(documents());
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(served, SIGTERM, 0));

    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &archive, [](const fs::path* path) { fs::remove(*path); });
    ASSERT_TRUE(fs::exists(archive)) << folder_.log();
    expect_longitudes(archived_longitudes(archive), walk_longitudes(true_epochs));
}

// Two runs of one day: 60 epochs, then, after a restart, three epochs 20 h ahead (tomorrow's
// date) and the 60 true epochs that follow. The three never name the day: today's archive alone
// holds the 120 true epochs, in order.
TEST_F(Program, ThreeFixesADayAheadAtARestartLeaveTheDayInTodaysArchive)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const std::string first = (folder_.path() / "first.log").string();
    const std::string second = (folder_.path() / "second.log").string();
    std::vector<int> epochs;
    {
        std::ofstream out(first, std::ios::binary);
        for (int i = 0; i < 60; ++i) {
            out << walk_epoch(test_support::seconds_after(todays_noon(), i), i);
            epochs.push_back(i);
        }
    }
    {
        std::ofstream out(second, std::ios::binary);
        for (int i = 60; i < 63; ++i)
            out << walk_epoch(test_support::seconds_after(todays_noon(), i + 20 * 3600), i);
        for (int i = 60; i < 120; ++i) {
            out << walk_epoch(test_support::seconds_after(todays_noon(), i), i);
            epochs.push_back(i);
        }
    }
    fs::remove_all(documents());
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(first, SIGTERM, 0));
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(second, SIGTERM, 0));

    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &archive, [](const fs::path* path) { fs::remove_all(path->parent_path()); });
    std::vector<std::string> archives;
    for (const fs::directory_entry& entry : fs::directory_iterator(documents()))
        archives.push_back(entry.path().filename().string());
    EXPECT_EQ(archives, std::vector<std::string>{archive.filename().string()}) << folder_.log();
    ASSERT_TRUE(fs::exists(archive)) << folder_.log();
    expect_longitudes(archived_longitudes(archive), walk_longitudes(epochs));
}

// A receiver that starts with its cold-start default date (06-01-80) and later sends one epoch
// an hour ahead: the archive written at SIGTERM is today's alone, and holds the walk's true
// fixes, all but the spike, as one run.
TEST_F(Program, AColdStartDateAndASpikeLeaveTodaysTrueFixesInTodaysArchiveAlone)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    expect_todays_walk_alone_after(MARVENTO_TEST_DATA "/nmea/cold-start-1980.log", false);
}

// A receiver whose first fix is far off in time and in place, then walks: the first fix is no
// reference for the fixes after it, which make today's archive alone.
TEST_F(Program, AFirstFixFarOffInTimeAndPlaceLeavesTodaysTrueFixesInTodaysArchiveAlone)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    expect_todays_walk_alone_after(MARVENTO_TEST_DATA "/nmea/far-first-fix.log", true);
    EXPECT_NE(folder_.log().find(" 08 00 00 height=1200"), std::string::npos)
        << "the far fix reached the recorder\n"
        << folder_.log();
}

// What a power loss can leave of today's folder, as the program finds it at its next start.
struct PowerLossDamage {
    const char* name;
    void (*damage)(const fs::path& today);
    // Recorded points that the damage leaves, from the first on.
    std::size_t first_kept;
    bool all_kept;
};

const char refused_marks[] = "<Track date=\"20070408T090000\"><Marks><Mark name=\"only here\" "
                             "index=\"2\" type=\"5\"";

const PowerLossDamage power_loss_damages[] = {
    {"zero tail",
     [](const fs::path& today) {
         std::ofstream(today / "track.0", std::ios::binary | std::ios::app)
             << std::string(32000, '\0');
     },
     0, true},
    {"undated first point",
     [](const fs::path& today) {
         std::string level0 = test_support::ScratchFolder::read_file(today / "track.0");
         level0.replace(0, 32, std::string(32, '\0'));
         test_support::ScratchFolder::write_file(today / "track.0", level0);
         fs::remove(today / "track.xml");
     },
     1, true},
    {"refused marks beside empty level files",
     [](const fs::path& today) {
         for (int level = 0; level <= 9; ++level)
             fs::resize_file(today / ("track." + std::to_string(level)), 0);
         test_support::ScratchFolder::write_file(today / "track.xml", refused_marks);
     },
     0, false},
};

// A day of 600 fixes, then each damage a power loss can leave in today's folder, then a start
// that records 100 more: the archive written at SIGTERM, as ogr2ogr reads it, holds every point
// the files keep, none at 0 N 0 E, under the day's name alone.
TEST_F(Program, AfterAPowerLossTheArchiveHoldsEveryRecordedFixAndNoneAtTheOrigin)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const fs::path today = folder_.path() / "tracks" / "today";
    const fs::path scratch = folder_.path() / "logs";
    fs::create_directories(scratch);
    // Loops of the log with gaps between them: over 600 fixes, then over 100 more an hour later,
    // served at 400 sentences a second once the program listens.
    const std::string day_log = (scratch / "day.log").string();
    const std::string later_log = (scratch / "later.log").string();
    const std::string source = MARVENTO_TEST_DATA "/nmea/haicom-305N.log";
    const std::int64_t to_today = app_test::shift_to_today(source);
    ASSERT_TRUE(app_test::write_shifted_log(source, day_log, to_today, 12, 160));
    ASSERT_TRUE(app_test::write_shifted_log(source, later_log, to_today + 3600, 3, 160));
    const std::vector<std::string> served = {"--rate", "400", "--baud", "4800"};
    fs::remove_all(documents());
    record_until_port_lost(day_log, SIGTERM, 0, served);
    const std::vector<std::pair<double, double>> recorded = stored_points(today / "track");
    ASSERT_GE(recorded.size(), 600u);
    const fs::path kept_day = folder_.path() / "recorded";
    fs::copy(today, kept_day);

    for (const PowerLossDamage& loss : power_loss_damages) {
        SCOPED_TRACE(loss.name);
        fs::remove_all(today);
        fs::remove_all(documents());
        fs::copy(kept_day, today);
        loss.damage(today);
        record_until_port_lost(later_log, SIGTERM, 0, served);

        const std::vector<std::pair<double, double>> day = stored_points(today / "track");
        const std::size_t kept = loss.all_kept ? recorded.size() - loss.first_kept : 0;
        ASSERT_GE(day.size(), kept + 100);
        for (std::size_t i = 0; i < kept; ++i) {
            ASSERT_NEAR(day[i].first, recorded[loss.first_kept + i].first, 1e-9) << i;
            ASSERT_NEAR(day[i].second, recorded[loss.first_kept + i].second, 1e-9) << i;
        }
        std::vector<std::string> archives;
        for (const auto& entry : fs::directory_iterator(documents()))
            archives.push_back(entry.path().filename().string());
        const std::string archive = app_test::today_text() + ".kmz";
        ASSERT_EQ(archives, std::vector<std::string>{archive});
        const std::string json = read_back(documents() / archive);
        std::vector<std::pair<double, double>> vertices;
        for (const auto& run : line_strings(json))
            vertices.insert(vertices.end(), run.begin(), run.end());
        ASSERT_GE(vertices.size(), day.size()) << json;
        EXPECT_TRUE(std::none_of(vertices.begin(), vertices.end(), [](const auto& vertex) {
            return vertex.first == 0.0 && vertex.second == 0.0;
        }));
        for (std::size_t i = 0; i < day.size(); ++i) {
            const bool found = std::any_of(vertices.begin(), vertices.end(), [&](const auto& v) {
                return std::abs(v.first - day[i].first) < 1e-6 &&
                       std::abs(v.second - day[i].second) < 1e-6;
            });
            ASSERT_TRUE(found) << "point " << i << " of " << day.size();
        }
        if (!loss.all_kept) {
            EXPECT_EQ(test_support::ScratchFolder::read_file(today / "track.xml.unreadable"),
                      refused_marks);
        }
    }
    fs::remove_all(documents());
}

// Midnight at the start of today's local date, taken as UTC.
DateTime todays_midnight()
{
    const std::string date = app_test::today_text();
    return DateTime::from_calendar({static_cast<std::uint16_t>(std::stoi(date.substr(0, 4))),
                                    static_cast<std::uint16_t>(std::stoi(date.substr(5, 2))), 0,
                                    static_cast<std::uint16_t>(std::stoi(date.substr(8, 2)))});
}

// Today's track of count points as a recorder leaves it, a walk north from midnight today (UTC),
// with a pushpin "P40" at index 40 and the point at index 10 zeroed
// as a power loss zeroes a block. The points' longitudes and latitudes as they were recorded.
std::vector<std::pair<double, double>> write_damaged_walk(const fs::path& today, int count)
{
    fs::create_directories(today);
    const DateTime midnight = todays_midnight();
    {
        StoredTrack walk(platform::utf8_to_utf16((today / "track").string()));
        walk.date = midnight;
        walk.put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
        walk.put_mark(Mark(u"P40", 40, mark_kind_pushpin, 0.0, true));
        for (int i = 0; i < count; ++i)
            walk.track.append(test_support::north_walk(midnight, i), false);
    }
    const std::vector<std::pair<double, double>> walked = stored_points(today / "track");
    std::string level0 = test_support::ScratchFolder::read_file(today / "track.0");
    level0.replace(32 * 10, 32, std::string(32, '\0'));
    test_support::ScratchFolder::write_file(today / "track.0", level0);
    return walked;
}

// The longitude and latitude of the first vertex of the feature whose name begins with name.
std::pair<double, double> first_vertex_of(const std::string& json, const std::string& name)
{
    const std::size_t named = json.find("\"Name\": \"" + name);
    const std::size_t at = json.find("\"coordinates\": ", named);
    if (named == std::string::npos || at == std::string::npos)
        return {0.0, 0.0};
    const char* text = json.c_str() + json.find_first_not_of("[ ", at + 15);
    char* rest = nullptr;
    const double longitude = std::strtod(text, &rest);
    return {longitude, std::strtod(rest + 1, nullptr)};
}

// The program killed while it repairs today's folder, after it replaced level 0 and before the
// marks are in place (as it rebuilds the other levels), then started normally and ended by
// SIGTERM: the archive's pushpin "P40" stands on the point it was set on, one place down with the
// zeroed record before it, as a repair that was not killed puts it.
TEST_F(Program, ARepairKilledInsideIsFinishedByTheNextStart)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const fs::path today = folder_.path() / "tracks" / "today";
    // Enough points that the rebuild of the levels takes a while to be killed in.
    const std::vector<std::pair<double, double>> walked = write_damaged_walk(today, 100000);
    const fs::path staged_level_0 = today / "track.0.fixes";
    const fs::path staged_marks = today / "track.xml.fixes";
    write_registry("");
    fs::remove_all(documents());
    {
        ProgramRun run(folder_.program(), {});
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(fs::exists(staged_marks) && !fs::exists(staged_level_0)) &&
               std::chrono::steady_clock::now() < limit) {
        }
        run.signal(SIGKILL);
        EXPECT_EQ(run.wait(), std::nullopt);
    }
    ASSERT_TRUE(fs::exists(staged_marks)) << "the kill came after the repair";
    ASSERT_FALSE(fs::exists(staged_level_0));

    ProgramRun start(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] { return folder_.log().find(" load total: ") != std::string::npos; }));
    start.signal(SIGTERM);
    EXPECT_EQ(start.wait(), 0);
    EXPECT_FALSE(fs::exists(staged_marks));
    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &archive, [](const fs::path* path) { fs::remove(*path); });
    const std::string json = read_back(archive);
    const std::pair<double, double> pushpin = first_vertex_of(json, "P40 ");
    EXPECT_NEAR(pushpin.first, walked[40].first, 1e-7);
    // The GeoJSON's degrees are good to about 1e-7; the points lie 9e-6 apart.
    EXPECT_NEAR(pushpin.second, walked[40].second, 1e-6) << "the walk's point 40, not 41";
    EXPECT_EQ(stored_points(today / "track").size(), walked.size() - 1);
}

// A symbolic link in place of today's level 0, to a text file outside the folder: the recorder
// sets it aside, never cuts or appends to the file, and records the day on without it; the
// archive written at SIGTERM holds the fixes served and nothing read from the text.
TEST_F(Program, ALinkAsLevel0IsSetAsideAndTheFileOutsideStaysAsItWas)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const fs::path today = folder_.path() / "tracks" / "today";
    write_damaged_walk(today, 60);
    const fs::path outside = folder_.path() / "notes.txt";
    std::string text;
    while (text.size() < 680)
        text += "Lift passes, 9:00 to 16:30, valley station. ";
    text.resize(680);
    test_support::ScratchFolder::write_file(outside, text);
    fs::remove(today / "track.0");
    fs::create_symlink(outside, today / "track.0");
    const std::string source = MARVENTO_TEST_DATA "/nmea/haicom-305N.log";
    const std::string log = (folder_.path() / "today.log").string();
    ASSERT_TRUE(app_test::write_shifted_log(source, log, app_test::shift_to_today(source)));
    fs::remove_all(documents());

    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(log, SIGTERM, 0));

    EXPECT_EQ(test_support::ScratchFolder::read_file(outside), text);
    EXPECT_TRUE(fs::is_symlink(today / "track.0.link"));
    EXPECT_FALSE(fs::is_symlink(today / "track.0"));
    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &archive, [](const fs::path* path) { fs::remove(*path); });
    const std::string json = read_back(archive);
    std::vector<std::pair<double, double>> vertices;
    for (const auto& run : line_strings(json))
        vertices.insert(vertices.end(), run.begin(), run.end());
    ASSERT_FALSE(vertices.empty()) << json;
    const std::vector<gps::Point> served = app_test::recorded_fixes(log);
    for (const auto& vertex : vertices) {
        const bool found = std::any_of(served.begin(), served.end(), [&](const gps::Point& fix) {
            return std::abs(fix.longitude - vertex.first) < 1e-6 &&
                   std::abs(fix.latitude - vertex.second) < 1e-6;
        });
        ASSERT_TRUE(found) << vertex.first << " " << vertex.second;
    }
}

// Today's folder moved to a card by its user, "tracks/today" a link to it, holding 30 fixes of
// today: the recording goes on in the folder the link names. The link stays a link, the fixes
// there stay first in today's track, and the archive written at SIGTERM holds every one of them
// with those served after them.
TEST_F(Program, TodaysFolderAsALinkGoesOnInTheFolderItNames)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const fs::path card = folder_.path() / "card" / "today";
    fs::create_directories(card);
    const std::string date = app_test::today_text();
    const DateTime midnight = todays_midnight();
    {
        StoredTrack walk(platform::utf8_to_utf16((card / "track").string()));
        walk.date = midnight;
        walk.put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
        for (int i = 0; i < 30; ++i)
            walk.track.append(test_support::north_walk(midnight, i), false);
    }
    const std::vector<std::pair<double, double>> before = stored_points(card / "track");
    ASSERT_EQ(before.size(), 30u);
    const fs::path today = folder_.path() / "tracks" / "today";
    fs::remove_all(today);
    fs::create_directories(today.parent_path());
    fs::create_directory_symlink(card, today);
    const std::string source = MARVENTO_TEST_DATA "/nmea/haicom-305N.log";
    const std::string log = (folder_.path() / "today.log").string();
    ASSERT_TRUE(app_test::write_shifted_log(source, log, app_test::shift_to_today(source)));
    fs::remove_all(documents());

    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(log, SIGTERM, 0));

    EXPECT_TRUE(fs::is_symlink(today));
    EXPECT_EQ(fs::read_symlink(today), card);
    const std::vector<std::pair<double, double>> day = stored_points(card / "track");
    ASSERT_GT(day.size(), before.size() + 10) << folder_.log();
    for (std::size_t i = 0; i < before.size(); ++i) {
        ASSERT_NEAR(day[i].first, before[i].first, 1e-9) << i;
        ASSERT_NEAR(day[i].second, before[i].second, 1e-9) << i;
    }
    const fs::path archive = documents() / (date + ".kmz");
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &archive, [](const fs::path* path) { fs::remove(*path); });
    const std::string json = read_back(archive);
    std::vector<std::pair<double, double>> vertices;
    for (const auto& run : line_strings(json))
        vertices.insert(vertices.end(), run.begin(), run.end());
    ASSERT_EQ(vertices.size(), day.size()) << json;
    for (std::size_t i = 0; i < day.size(); ++i) {
        ASSERT_NEAR(vertices[i].first, day[i].first, 1e-6) << i;
        ASSERT_NEAR(vertices[i].second, day[i].second, 1e-6) << i;
    }
}

// "tracks/today" a link to a folder that is gone (the card taken out): the recorder changes
// nothing, neither the link nor where it points, and ends once a box has told the user.
TEST_F(Program, TodaysFolderAsALinkToNoFolderIsLeftAsItIsAndTheUserIsTold)
{
    const fs::path card = folder_.path() / "card" / "today";
    const fs::path today = folder_.path() / "tracks" / "today";
    fs::remove_all(today);
    fs::create_directories(today.parent_path());
    fs::create_directory_symlink(card, today);
    write_registry("");

    ProgramRun run(folder_.program(), {});
    EXPECT_EQ(run.wait(), 0);
    EXPECT_NE(run.error_output().find("Warning: Today's track folder is missing"),
              std::string::npos)
        << run.error_output();
    EXPECT_NE(folder_.log().find("is a link to no folder, left as it is"), std::string::npos)
        << folder_.log();
    EXPECT_TRUE(fs::is_symlink(today));
    EXPECT_EQ(fs::read_symlink(today), card);
    EXPECT_FALSE(fs::exists(card));
}

// "tracks/today" a link to a folder on a read-only volume (a write-protected card) that holds a
// walk recorded there earlier: the recorder tells the user in a box that the folder takes no
// writes, stores none of the fixes it is then sent, and its end by SIGTERM puts the earlier walk
// into today's archive in the documents folder, every fix of it once; the card stays as it was.
TEST_F(Program, TodaysFolderOnAReadOnlyVolumeIsToldAndItsEarlierFixesAreArchived)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const fs::path today = folder_.path() / "tracks" / "today";
    const WalksToday walks = walks_today();
    ASSERT_FALSE(walks.first.empty());
    const std::string& earlier = walks.first;
    const std::string& later = walks.later;
    fs::remove_all(documents());
    ASSERT_NO_FATAL_FAILURE(record_until_port_lost(earlier, SIGTERM, 0));
    const std::vector<std::pair<double, double>> recorded = stored_points(today / "track");
    ASSERT_GT(recorded.size(), 10u);
    fs::remove_all(documents());

    test_support::ReadOnlyMount card(folder_.path() / "card");
    if (!card.mounted())
        GTEST_SKIP() << card.why_not();
    const fs::path on_card = card.path() / "today";
    fs::copy(today, on_card, fs::copy_options::recursive);
    fs::remove_all(today);
    fs::create_directory_symlink(on_card, today);
    ASSERT_TRUE(card.remount_read_only());

    fs::remove(folder_.path() / "Marvento.txt");
    test_support::ReplayPeer receiver(later, {"--pace", "20", "--baud", "4800"});
    write_registry(receiver.path());
    ProgramRun run(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] {
        return folder_.log().find("Marvento: today's folder " + today.string() +
                                  " cannot be written; the user is told") != std::string::npos;
    })) << folder_.log();
    ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), "Send point time=") > 30; }));
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), 0);

    EXPECT_EQ(stored_points(on_card / "track").size(), recorded.size()) << "the card as it was";
    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &archive, [](const fs::path* path) { fs::remove(*path); });
    ASSERT_TRUE(fs::exists(archive)) << folder_.log();
    std::vector<std::pair<double, double>> vertices;
    for (const auto& run_line : line_strings(read_back(archive)))
        vertices.insert(vertices.end(), run_line.begin(), run_line.end());
    ASSERT_EQ(vertices.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        ASSERT_NEAR(vertices[i].first, recorded[i].first, 1e-6) << i;
        ASSERT_NEAR(vertices[i].second, recorded[i].second, 1e-6) << i;
    }
}

// The demo receiver unplugged and plugged in again, as a USB receiver whose cable slipped: its
// replay ends (the terminal goes away with its link), and 10 s later a new one serves the same
// link, an hour further into the log and slower, so that it still speaks when the recorder's
// next try opens the link. What it serves from then on is in the archive written at SIGTERM: a
// second run, after the Disconnect mark that the hour's gap gives.
TEST_F(Program, TheDemoReceiverPluggedInAgainIsRecordedAgain)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const std::string walk = MARVENTO_TEST_DATA "/nmea/haicom-305N.log";
    const std::int64_t to_today = app_test::shift_to_today(walk);
    const std::string log = (folder_.path() / "today.log").string();
    const std::string later = (folder_.path() / "later.log").string();
    ASSERT_TRUE(app_test::write_shifted_log(walk, log, to_today));
    ASSERT_TRUE(app_test::write_shifted_log(walk, later, to_today + 3600));
    const fs::path link = folder_.path() / "demo-receiver";
    write_registry(link.string());
    fs::remove_all(documents());

    // Each receiver speaks once the recorder listens at the saved speed: the recorder's renewal
    // opens the link up to 5 s after it appears, and its opening drops what was sent before.
    ProgramRun run(folder_.program(), {});
    {
        test_support::ReplayPeer unplugged(
            log, {"--pace", "20", "--baud", "4800", "--link", link.string()});
        ASSERT_FALSE(unplugged.path().empty());
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), " port lost") == 1; }));
    }
    std::this_thread::sleep_for(std::chrono::seconds(10));
    {
        test_support::ReplayPeer plugged(
            later, {"--pace", "5", "--baud", "4800", "--link", link.string()});
        ASSERT_FALSE(plugged.path().empty());
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), " port lost") == 2; }));
    }
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), 0);

    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    ASSERT_TRUE(fs::exists(archive));
    const std::string exported = read_back(archive);
    const auto runs = line_strings(exported);
    const std::size_t served = app_test::recorded_fixes(later).size();
    ASSERT_EQ(runs.size(), 2u) << exported;
    EXPECT_GT(runs[1].size(), served / 2) << exported;
    EXPECT_LE(runs[1].size(), served) << exported;
    const std::string today = app_test::today_text();
    const std::u16string long_date =
        DateTime::from_calendar({static_cast<std::uint16_t>(std::stoi(today.substr(0, 4))),
                                 static_cast<std::uint16_t>(std::stoi(today.substr(5, 2))), 0,
                                 static_cast<std::uint16_t>(std::stoi(today.substr(8, 2)))})
            .to_long_date_text();
    EXPECT_NE(exported.find("\"Name\": \"Resumed " + platform::utf16_to_utf8(long_date) + " 10:5"),
              std::string::npos)
        << exported;
    // The later tests find today's archive alone.
    fs::remove(archive);
}

// A receiver switched on 5 s after the recorder started (a Bluetooth receiver turned on at the
// lift): its port is not there at the start, the recorder tries it again, and what it serves
// is in today's archive written at SIGTERM. Meanwhile the log tells of the missing port once at
// the start and once more at the first retry, not at every one.
TEST_F(Program, AReceiverSwitchedOnAfterTheStartIsRecorded)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const fs::path link = folder_.path() / "late-receiver";
    write_registry(link.string());
    fs::remove_all(documents());

    ProgramRun run(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), " cannot create file") == 1; }));
    std::this_thread::sleep_for(std::chrono::seconds(5));
    test_support::ReplayPeer receiver(MARVENTO_TEST_DATA "/nmea/haicom-305N.log",
                                      {"--pace", "20", "--now", "--loop", "--link", link.string()});
    ASSERT_FALSE(receiver.path().empty());
    ASSERT_TRUE(wait_for_first_fix()) << "the receiver switched on later is recorded";
    ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), "Send point time=") > 15; }));
    EXPECT_LE(occurrences(folder_.log(), " cannot create file"), 2u);
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), 0);

    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(documents()))
        archives.push_back(entry.path());
    ASSERT_EQ(archives.size(), 1u);
    const auto runs = line_strings(read_back(archives.front()));
    ASSERT_FALSE(runs.empty());
    EXPECT_GT(runs.back().size(), 10u);
    fs::remove_all(documents());
}

TEST_F(Program, ASecondStartHandsItsCommandLineToTheFirstAndEnds)
{
    write_registry("");
    ProgramRun first(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] { return main_window_exists(); }));

    // The second start keeps its own log: each program logs beside itself.
    ProgramFolder other;
    const std::string command_line = "-open \"2026-12-15 run.kmz\" Gr\u00fc\u00dfe";
    ProgramRun second(other.program(), {command_line});
    EXPECT_EQ(second.wait(), 0);
    const std::string second_log = other.log();
    EXPECT_NE(second_log.find("load start: "), std::string::npos);
    EXPECT_EQ(second_log.find(" load1: "), std::string::npos) << "nothing was loaded";
    EXPECT_FALSE(fs::exists(other.path() / "Settings.xml"));
    EXPECT_TRUE(wait_for([&] {
        return folder_.log().find("FormMain::on_copy_data {" + command_line + "}") !=
               std::string::npos;
    }));

    first.signal(SIGINT);
    EXPECT_EQ(first.wait(), 0);
}

// A skin that fails its check ends the program after the box, before the main form exists and
// before anything is recorded; today's track and the settings stay as they were. A skin cut
// short fails it too, though its header is whole: it lacks forms the program builds.
TEST_F(Program, ASkinThatDoesNotFitEndsTheProgramAfterTheBox)
{
    const struct {
        std::string skin;
        bool cut; // to a third of the shipped skin, else a file that is no skin
    } cases[] = {{"default/default.skin", false},
                 {"settings/dialogs.skin", false},
                 {"default/default.skin", true},
                 {"settings/dialogs.skin", true}};
    for (const auto& [skin, cut] : cases) {
        SCOPED_TRACE(skin + (cut ? " cut to a third" : " not a skin"));
        test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now"});
        write_registry(receiver.path());
        ProgramFolder folder;
        const std::string shipped =
            test_support::ScratchFolder::read_file(folder.path() / "skins" / skin);
        folder.replace_skin(skin, cut ? shipped.substr(0, shipped.size() / 3) : "not a skin");
        const std::string settings = "<Settings><General Language=\"English\"/></Settings>";
        test_support::ScratchFolder::write_file(folder.path() / "Settings.xml", settings);

        ProgramRun run(folder.program(), {});
        EXPECT_EQ(run.wait(), 0);
        EXPECT_NE(run.error_output().find("Warning: The skin files are missing or do not fit "
                                          "this device."),
                  std::string::npos)
            << run.error_output();
        const std::string log = folder.log();
        EXPECT_NE(log.find(" load4: "), std::string::npos);
        EXPECT_EQ(log.find(" load5: "), std::string::npos);
        EXPECT_FALSE(fs::exists(folder.path() / "tracks"));
        EXPECT_EQ(test_support::ScratchFolder::read_file(folder.path() / "Settings.xml"), settings);
    }
}

// --- Two recorders on one program folder ------------------------------------------------------

// Two recorders started on one program folder, the second while the first records.
class TwoRecorders : public Program {
protected:
    TwoRecorders() { fs::create_directories(runtime_base()); }

    fs::path runtime_base() const { return scratch_.path() / "runtime"; }
    fs::path today() const { return folder_.path() / "tracks" / "today"; }

    // Each recorder in a mount namespace of its own whose /tmp is this folder.
    void give_private_tmp(const fs::path& folder) { private_tmp_ = folder; }

    std::unique_ptr<ProgramRun> start(const std::vector<std::string>& arguments) const
    {
        if (private_tmp_.empty())
            return std::make_unique<ProgramRun>(folder_.program(), arguments);
        std::vector<std::string> wrapped = {"--mount",
                                            "--propagation",
                                            "private",
                                            "/bin/sh",
                                            "-c",
                                            "mount --bind \"$0\" /tmp && exec \"$@\"",
                                            private_tmp_.string(),
                                            folder_.program().string()};
        wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
        return std::make_unique<ProgramRun>("/usr/bin/unshare", wrapped);
    }

    // Every file of today's folder with its bytes.
    std::map<std::string, std::string> today_files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(today()))
            files[entry.path().filename().string()] =
                test_support::ScratchFolder::read_file(entry.path());
        return files;
    }

    // The first recorder has recorded a fix.
    std::unique_ptr<ProgramRun> start_first()
    {
        auto first = start({});
        EXPECT_TRUE(wait_for_first_fix()) << folder_.log();
        return first;
    }

    // With the runtime folder refused there is no hand-over: the second recorder finds today's
    // folder held, ends and leaves every byte of it as it was, while the first is stopped so that
    // only the second could change them. The first then records on and exports on exit.
    void second_recorder_leaves_the_first_alone()
    {
        // The receiver's fixes are stamped from now on, at three times the pace of the real time.
        constexpr int pace = 3;
        const auto started = std::chrono::system_clock::now();
        test_support::ReplayPeer receiver("haicom-305N.log",
                                          {"--pace", std::to_string(pace), "--now"});
        write_registry(receiver.path());
        // Only the first's exit writes an archive; the earlier tests' archives leave first.
        fs::remove_all(documents());
        const auto first = start_first();
        EXPECT_NE(folder_.log().find("mutex==0"), std::string::npos)
            << "the runtime folder is refused";

        first->signal(SIGSTOP);
        const std::map<std::string, std::string> before = today_files();
        const auto second = start({});
        EXPECT_EQ(second->wait(), 0);
        const std::string second_log = folder_.log();
        EXPECT_NE(second_log.find("today's track folder is held by another recorder"),
                  std::string::npos)
            << second_log;
        EXPECT_EQ(second_log.find(" load6: "), std::string::npos) << "no main form";
        EXPECT_EQ(today_files(), before);
        EXPECT_FALSE(fs::exists(folder_.path() / "Settings.xml"));

        // A fix stamped past the stamp of this moment was sent after the first went on.
        const auto resumed = std::chrono::system_clock::now();
        first->signal(SIGCONT);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        first->signal(SIGTERM);
        EXPECT_EQ(first->wait(), 0);

        gps::Track track(platform::utf8_to_utf16((today() / "track").string()));
        ASSERT_GT(track.get_count(0), 0);
        const DateTime last = track.point_at(track.get_count(0) - 1).time;
        EXPECT_GT(last.diff_seconds(utc_at(started + pace * (resumed - started))), 1.0)
            << "the first records on";
        ASSERT_TRUE(fs::exists(documents()));
        ASSERT_EQ(std::distance(fs::directory_iterator(documents()), fs::directory_iterator()), 1);
    }

    static DateTime utc_at(std::chrono::system_clock::time_point moment)
    {
        constexpr std::int64_t seconds_1601_to_1970 = 11644473600;
        const auto since_1970 =
            std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count();
        return DateTime::from_ticks(static_cast<std::uint64_t>((since_1970 + seconds_1601_to_1970) *
                                                               DateTime::ticks_per_second));
    }

    test_support::ScratchFolder scratch_;
    fs::path private_tmp_;
};

TEST_F(TwoRecorders, WithASoundRuntimeFolderTheSecondHandsItsCommandLineOverAndEnds)
{
    test_support::ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtime_base().string());
    fs::permissions(runtime_base(), fs::perms::owner_all, fs::perm_options::replace);
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now"});
    write_registry(receiver.path());
    const auto first = start_first();
    ASSERT_TRUE(wait_for([&] { return main_window_exists(); }));

    const auto second = start({"-open x.kmz"});
    EXPECT_EQ(second->wait(), 0);
    EXPECT_TRUE(wait_for([&] {
        return folder_.log().find("FormMain::on_copy_data {-open x.kmz}") != std::string::npos;
    }));
    EXPECT_EQ(folder_.log().find("held by another recorder"), std::string::npos);
    first->signal(SIGTERM);
    EXPECT_EQ(first->wait(), 0);
}

TEST_F(TwoRecorders, WithItsFolderInTheRuntimeFolderOpenToOthersTheSecondEndsAndChangesNothing)
{
    test_support::ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtime_base().string());
    fs::permissions(runtime_base(), fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory(runtime_base() / "marvento");
    fs::permissions(runtime_base() / "marvento", fs::perms::all, fs::perm_options::replace);
    second_recorder_leaves_the_first_alone();
}

// XDG_RUNTIME_DIR open to others sends the recorders to /tmp/marvento-<uid>, which another
// user made first; /tmp is a private one, so the machine's own is never touched.
TEST_F(TwoRecorders, WithTheRuntimeFolderOpenToOthersAndTheTmpOneOfAnotherUserTheSecondEnds)
{
    if (getuid() != 0 || !fs::exists("/usr/bin/unshare"))
        GTEST_SKIP() << "a private /tmp and a folder of another user need root and unshare";
    if (test_support::scratch_root().string().starts_with("/tmp/"))
        GTEST_SKIP() << "the program folder lies in the /tmp that the namespace hides";
    fs::permissions(runtime_base(), fs::perms::all, fs::perm_options::replace);
    test_support::ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtime_base().string());
    const fs::path tmp = scratch_.path() / "tmp";
    const fs::path taken = tmp / ("marvento-" + std::to_string(getuid()));
    fs::create_directories(taken);
    fs::permissions(taken, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
    give_private_tmp(tmp);
    second_recorder_leaves_the_first_alone();
}

// A test program that dies while its recorder runs (killed, crashed, interrupted) takes the
// recorder with it: one left running would retry its saved receiver's pseudo-terminal and take
// it from the later test that is given the same number.
constexpr const char* left_recorder_variable = "MARVENTO_TEST_LEFT_RECORDER";

// The test program that the next test kills: it starts a recorder, names its program file in
// the file that the variable names, and waits.
TEST_F(Program, StartedByATestProgramThatIsThenKilled)
{
    const char* named = std::getenv(left_recorder_variable);
    if (named == nullptr)
        GTEST_SKIP() << "run by EndsWithTheTestProgramThatStartedItHoweverThatEnds";
    write_registry("");
    ProgramRun run(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] { return folder_.log().find(" load total: ") != std::string::npos; }));
    test_support::ScratchFolder::write_file(named, folder_.program().string());
    std::this_thread::sleep_for(std::chrono::minutes(5));
}

TEST_F(Program, EndsWithTheTestProgramThatStartedItHoweverThatEnds)
{
    const test_support::ScratchFolder scratch;
    const fs::path named = scratch.file("recorder");
    test_support::ScopedEnvironment variable(left_recorder_variable, named.string());
    // The test program runs whole, whichever shard of it this one is.
    test_support::ScopedEnvironment shards("GTEST_TOTAL_SHARDS", nullptr);
    test_support::ScopedEnvironment shard("GTEST_SHARD_INDEX", nullptr);
    test_support::ChildProcess tests(
        {"/proc/self/exe", "--gtest_filter=Program.StartedByATestProgramThatIsThenKilled"}, {});
    ASSERT_TRUE(wait_for([&] { return fs::exists(named) && fs::file_size(named) > 0; }));
    const fs::path recorder = test_support::ScratchFolder::read_file(named);
    ASSERT_EQ(test_support::processes_of(recorder).size(), 1u);

    tests.signal(SIGKILL);
    tests.wait(std::chrono::seconds(10));
    EXPECT_TRUE(wait_for([&] { return test_support::processes_of(recorder).empty(); },
                         std::chrono::seconds(10)));
}

} // namespace
