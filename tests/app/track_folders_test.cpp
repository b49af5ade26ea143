// Track folders, archive names, the KMZ export of a stored track, and closing and reopening
// today's track.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <pugixml.hpp>

#include "app/track/stored_track.h"
#include "app/track/track_folders.h"
#include "app/units/unit_system.h"
#include "base/fundo/string_translator.h"
#include "base/zip/zip_reader.h"
#include "gps/geo/geodesy.h"
#include "gps/track/track_point_record.h"
#include "platform/files/file_system.h"
#include "platform/text/utf8.h"
#include "support/marks_sandbox.h"
#include "tests/gps/kmz_support.h"
#include "tests/support/peer_command.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/stage_folder.h"

namespace {

using marks_test::Sandbox;
namespace fs = std::filesystem;

const TrackTexts texts{[](const std::u16string& key) { return u"<" + key + u">"; }, 0};

std::string narrow(const std::u16string& text)
{
    return platform::utf16_to_utf8(text);
}

std::string entry_text(const fs::path& archive, const std::u16string& name)
{
    return kmz_test::entry_text(archive.u16string(), name);
}

std::vector<std::string> entry_names(const fs::path& archive)
{
    ZipReader zip(archive.u16string());
    std::vector<std::string> names;
    for (const std::u16string& name : zip.get_file_names()) {
        names.push_back(narrow(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Placemark {
    std::string name, description, icon;
    std::vector<double> coordinates;
    bool line = false;
};

std::vector<Placemark> placemarks(const std::string& kml)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(kml.c_str())) << kml;
    std::vector<Placemark> found;
    for (pugi::xml_node node : document.child("kml").child("Document").children("Placemark")) {
        Placemark placemark;
        placemark.name = node.child_value("name");
        placemark.description = node.child_value("description");
        for (pugi::xml_node part :
             node.child("Style").child("IconStyle").child("Icon").children()) {
            placemark.icon += std::string(part.name()) + "=" + part.child_value() + " ";
        }
        placemark.line = !node.child("LineString").empty();
        std::istringstream in(placemark.line ? node.child("LineString").child_value("coordinates")
                                             : node.child("Point").child_value("coordinates"));
        for (std::string triple; in >> triple;) {
            double longitude = 0, latitude = 0, height = 0;
            std::sscanf(triple.c_str(), "%lf,%lf,%lf", &longitude, &latitude, &height);
            placemark.coordinates.push_back(longitude);
            placemark.coordinates.push_back(latitude);
        }
        found.push_back(placemark);
    }
    return found;
}

using peer::have;
using peer::run;

class TrackFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC0", 1);
        tzset();
    }

    // Today's track with count walked points from 2009-01-05 10:00:00 and the given marks.
    std::unique_ptr<StoredTrack> today(int count, const MarkList& marks, bool dated = true)
    {
        fs::create_directories(sandbox.app() / "tracks" / "today");
        auto stored = std::make_unique<StoredTrack>(today_track_path);
        stored->reset();
        if (dated) {
            stored->date = start;
        }
        points = marks_test::walk(start, count);
        for (const gps::Point& point : points) {
            EXPECT_TRUE(stored->track.append(point, false));
        }
        stored->marks = marks;
        return stored;
    }

    fs::path archive(const std::string& name) const { return sandbox.tracks() / name; }
    fs::path today_file(const std::string& name) const
    {
        return sandbox.app() / "tracks" / "today" / name;
    }

    void expect_at(const Placemark& placemark, std::size_t vertex, const gps::Point& point) const
    {
        ASSERT_GE(placemark.coordinates.size(), 2 * vertex + 2) << placemark.name;
        EXPECT_NEAR(placemark.coordinates[2 * vertex], point.longitude, 1e-6) << placemark.name;
        EXPECT_NEAR(placemark.coordinates[2 * vertex + 1], point.latitude, 1e-6) << placemark.name;
    }

    Sandbox sandbox;
    DateTime start = marks_test::utc(2009, 1, 5, 10, 0, 0);
    std::vector<gps::Point> points;
};

TEST_F(TrackFolders, TheDocumentsFolderComesFirstThenEachCardOnce)
{
    std::vector<std::u16string> folders{u"stale"};
    find_track_folders(folders);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(narrow(folders[0]), (sandbox.documents() / "Marvento").string());

    const fs::path a = sandbox.root() / "cardA";
    const fs::path b = sandbox.root() / "cardB";
    platform::set_storage_cards_for_tests(
        std::vector<std::u16string>{a.u16string(), b.u16string() + u"/", a.u16string(),
                                    Sandbox::documents().parent_path().u16string()});
    find_track_folders(folders);
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(narrow(folders[1]), (a / "Documents" / "Marvento").string());
    EXPECT_EQ(narrow(folders[2]), (b / "Documents" / "Marvento").string());
}

TEST_F(TrackFolders, TheLargestVolumeWinsAndTheFirstWinsATie)
{
    const std::vector<std::u16string> folders{u"docs", u"card1", u"card2"};
    const struct {
        double docs, card1, card2;
        const char16_t* best;
    } cases[] = {{10, 20, 15, u"card1"}, {10, 20, 20, u"card1"}, {30, 20, 10, u"docs"},
                 {0, 0, 0, u"docs"},     {0, 0, 5, u"card2"},    {10, 10, 10, u"docs"}};
    for (const auto& c : cases) {
        const VolumeSizeProbe probe = [&](const std::u16string& folder) {
            return folder == u"docs" ? c.docs : folder == u"card1" ? c.card1 : c.card2;
        };
        EXPECT_EQ(best_track_folder(folders, probe), c.best);
    }
    EXPECT_EQ(best_track_folder({}, [](const std::u16string&) { return 1.0; }), u"");
    EXPECT_EQ(narrow(best_track_folder()), (sandbox.documents() / "Marvento").string());
}

// A track's archive takes its date's name unless another file holds it, then the first "_N"
// that is free or holds the track's own earlier export; never another track's archive.
TEST_F(TrackFolders, ArchiveNames)
{
    const std::u16string folder = sandbox.tracks().u16string();
    const std::string base = (sandbox.tracks() / "2009-01-05").string();
    auto track = today(6, {Mark(u"", 0, mark_kind_track_begin, 5.0, true)});
    EXPECT_EQ(narrow(kmz_file_name(folder, *track)), base + ".kmz");
    EXPECT_EQ(narrow(kmz_file_name(*track)), base + ".kmz");
    Sandbox::write(base + ".kmz", "x");
    EXPECT_EQ(narrow(kmz_file_name(folder, *track)), base + "_1.kmz");
    Sandbox::write(base + "_1.kmz", "x");
    EXPECT_EQ(narrow(kmz_file_name(folder, *track)), base + "_2.kmz");
    fs::remove(base + ".kmz");
    EXPECT_EQ(narrow(kmz_file_name(folder, *track)), base + ".kmz");
    Sandbox::write(base + ".kmz", "x");

    ASSERT_EQ(export_kmz(track, u"", texts), ExportResult::exported);
    EXPECT_EQ(Sandbox::read(base + ".kmz"), "x");
    EXPECT_EQ(Sandbox::read(base + "_1.kmz"), "x");
    track = std::make_unique<StoredTrack>(today_track_path);
    EXPECT_TRUE(holds_own_export(fs::path(base + "_2.kmz").u16string(), *track));
    EXPECT_FALSE(holds_own_export(fs::path(base + ".kmz").u16string(), *track));
    // A name freed before its own archive is not taken: the track keeps its archive.
    fs::remove(base + "_1.kmz");
    EXPECT_EQ(narrow(kmz_file_name(folder, *track)), base + "_2.kmz");
    Sandbox::write(base + "_1.kmz", "x");
    EXPECT_EQ(narrow(kmz_file_name(folder, *track)), base + "_2.kmz");

    // Another track of the date, begun a second later: none of the names is its own.
    track.reset();
    auto other = today(0, {Mark(u"", 0, mark_kind_track_begin, 5.0, true)});
    for (const gps::Point& point : marks_test::walk(marks_test::utc(2009, 1, 5, 10, 0, 1), 6))
        ASSERT_TRUE(other->track.append(point, false));
    EXPECT_FALSE(holds_own_export(fs::path(base + "_2.kmz").u16string(), *other));
    EXPECT_EQ(narrow(kmz_file_name(folder, *other)), base + "_3.kmz");
    for (int n = 3; n <= max_track_number; ++n)
        std::ofstream(base + "_" + std::to_string(n) + ".kmz");
    EXPECT_EQ(kmz_file_name(folder, *other), u"");
    EXPECT_EQ(export_kmz(other, u"", texts), ExportResult::failed);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->point_count(), 6);
    EXPECT_EQ(narrow(kmz_file_name(u"", *other)), "2009-01-05.kmz");
}

// Two tracks of one date exported one after the other, by the exit or the day switch
// (export_kmz) and by "New" (close_track), each one's exports going over its own archive only:
// every archive stays whole.
TEST_F(TrackFolders, TracksOfOneDateKeepTheirArchivesWhole)
{
    const auto export_by = [&](bool by_new, std::unique_ptr<StoredTrack>& track) {
        return by_new ? close_track(track, texts) : export_kmz(track, u"", texts);
    };
    // The archive's run: the name of its first point and its line's points.
    const auto run_of = [&](const std::string& name) {
        const std::vector<Placemark> found = placemarks(entry_text(archive(name), u"Doc.kml"));
        return found.size() == 2 ? std::make_pair(found[0].name, found[1].coordinates.size() / 2)
                                 : std::make_pair(std::string(), std::size_t{0});
    };
    for (const bool first_by_new : {false, true}) {
        for (const bool second_by_new : {false, true}) {
            SCOPED_TRACE(std::string(first_by_new ? "New" : "exit") + " then " +
                         (second_by_new ? "New" : "exit"));
            fs::remove_all(sandbox.tracks());
            fs::remove_all(sandbox.app() / "tracks" / "today");
            auto first = today(10, {Mark(u"", 0, mark_kind_track_begin, 5.0, true)});
            // The exit's export goes over its own archive again.
            if (!first_by_new) {
                ASSERT_EQ(export_kmz(first, u"", texts), ExportResult::exported);
                first = std::make_unique<StoredTrack>(today_track_path);
            }
            ASSERT_EQ(export_by(first_by_new, first), ExportResult::exported);
            if (!first_by_new)
                fs::remove_all(sandbox.app() / "tracks" / "today");

            start = marks_test::utc(2009, 1, 5, 14, 0, 0);
            auto second = today(8, {Mark(u"", 0, mark_kind_track_begin, 5.0, true)});
            ASSERT_EQ(export_by(second_by_new, second), ExportResult::exported);
            start = marks_test::utc(2009, 1, 5, 10, 0, 0);

            EXPECT_EQ(entry_names(archive("2009-01-05.kmz")).size(), 12u);
            const auto first_run = run_of("2009-01-05.kmz");
            EXPECT_NE(first_run.first.find("10:00:00"), std::string::npos) << first_run.first;
            EXPECT_EQ(first_run.second, 10u);
            const auto second_run = run_of("2009-01-05_1.kmz");
            EXPECT_NE(second_run.first.find("14:00:00"), std::string::npos) << second_run.first;
            EXPECT_EQ(second_run.second, 8u);
            EXPECT_EQ(
                std::distance(fs::directory_iterator(sandbox.tracks()), fs::directory_iterator()),
                2);
        }
    }
}

// The fix times that the level 0 of every archive in folder holds, by archive file name.
std::map<std::string, std::vector<std::uint64_t>> archived_times(const fs::path& folder)
{
    std::map<std::string, std::vector<std::uint64_t>> times;
    for (const auto& file : fs::directory_iterator(folder)) {
        const std::string level_0 = entry_text(file.path(), u"track.0");
        std::vector<std::uint64_t>& held = times[file.path().filename().string()];
        for (std::size_t at = 0; at + TrackPointRecord::kSize <= level_0.size();
             at += TrackPointRecord::kSize)
            held.push_back(
                TrackPointRecord::decode(reinterpret_cast<const std::uint8_t*>(level_0.data()) + at)
                    .file_time());
    }
    return times;
}

// Runs of today's track that share their first fixes with an archived one, or continue after an
// archive's earlier name was freed: each export goes over its own track's archive only, so every
// fix recorded is in some archive and a track's first fix in one archive alone.
TEST_F(TrackFolders, AnExportFindsItsOwnArchiveByWhatItHolds)
{
    // A step of a run: "new" begins today's track afresh, "go" reopens it (a restart); then the
    // fixes from..to (seconds after start) are recorded; "exit" exports it; "delete" and
    // "rename" free the archive name given (renamed to "Ski day").
    struct Step {
        std::string action;
        int from = 0, to = 0;
        std::string archive;
    };
    struct Case {
        const char* name;
        std::vector<std::string> earlier; // other tracks' archives of the date, made first
        std::vector<Step> steps;
        std::map<std::string, std::size_t> archives; // file name: points
    };
    const std::vector<Case> cases = {
        {"a later track repeats the first fixes",
         {},
         {{"new", 0, 99, ""},
          {"exit", 0, 0, ""},
          {"new", 0, 4, ""},
          {"go", 1000, 1299, ""},
          {"exit", 0, 0, ""}},
         {{"2009-01-05.kmz", 100}, {"2009-01-05_1.kmz", 305}}},
        {"that track goes on after its own export",
         {},
         {{"new", 0, 99, ""},
          {"exit", 0, 0, ""},
          {"new", 0, 4, ""},
          {"go", 1000, 1039, ""},
          {"exit", 0, 0, ""},
          {"go", 1040, 1139, ""},
          {"exit", 0, 0, ""}},
         {{"2009-01-05.kmz", 100}, {"2009-01-05_1.kmz", 145}}},
        {"an earlier name deleted",
         {"", "_1", "_2", "_3"},
         {{"new", 0, 59, ""},
          {"exit", 0, 0, ""},
          {"go", 60, 99, ""},
          {"delete", 0, 0, "2009-01-05_2.kmz"},
          {"exit", 0, 0, ""}},
         {{"2009-01-05.kmz", 3},
          {"2009-01-05_1.kmz", 3},
          {"2009-01-05_3.kmz", 3},
          {"2009-01-05_4.kmz", 100}}},
        {"an earlier name renamed",
         {"", "_1", "_2", "_3"},
         {{"new", 0, 59, ""},
          {"exit", 0, 0, ""},
          {"go", 60, 99, ""},
          {"rename", 0, 0, "2009-01-05.kmz"},
          {"exit", 0, 0, ""}},
         {{"Ski day.kmz", 3},
          {"2009-01-05_1.kmz", 3},
          {"2009-01-05_2.kmz", 3},
          {"2009-01-05_3.kmz", 3},
          {"2009-01-05_4.kmz", 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(sandbox.tracks());
        fs::remove_all(sandbox.app() / "tracks" / "today");
        fs::create_directories(sandbox.tracks());
        // Other tracks' archives: three fixes each, an hour apart.
        int hour = 1;
        for (const std::string& suffix : c.earlier) {
            start = marks_test::utc(2009, 1, 5, 10 + hour++, 0, 0);
            auto other = today(3, {Mark(u"", 0, mark_kind_track_begin, 0.0, true)});
            ASSERT_EQ(export_kmz(other, archive("2009-01-05" + suffix + ".kmz").u16string(), texts),
                      ExportResult::exported);
        }
        start = marks_test::utc(2009, 1, 5, 10, 0, 0);
        std::set<std::uint64_t> recorded;
        std::vector<std::uint64_t> first_fixes;
        std::unique_ptr<StoredTrack> track;
        for (const Step& step : c.steps) {
            if (step.action == "exit") {
                ASSERT_EQ(export_kmz(track, u"", texts), ExportResult::exported);
                continue;
            }
            if (step.action == "delete" || step.action == "rename") {
                if (step.action == "delete")
                    fs::remove(archive(step.archive));
                else
                    fs::rename(archive(step.archive), archive("Ski day.kmz"));
                continue;
            }
            if (step.action == "new") {
                fs::create_directories(sandbox.app() / "tracks" / "today");
                track = std::make_unique<StoredTrack>(today_track_path);
                ASSERT_TRUE(track->reset());
                track->date = start;
                track->put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
            } else if (!track) {
                track = std::make_unique<StoredTrack>(today_track_path);
            }
            const std::vector<gps::Point> walked = marks_test::walk(start, step.to + 1);
            for (int i = step.from; i <= step.to; ++i) {
                const gps::Point& fix = walked[static_cast<std::size_t>(i)];
                ASSERT_TRUE(track->track.append(fix, false));
                recorded.insert(TrackPointRecord::from_point(fix).file_time());
                if (track->point_count() == 1)
                    first_fixes.push_back(TrackPointRecord::from_point(fix).file_time());
            }
        }
        const auto times = archived_times(sandbox.tracks());
        std::map<std::string, std::size_t> counts;
        std::set<std::uint64_t> archived;
        for (const auto& [name, held] : times) {
            counts[name] = held.size();
            archived.insert(held.begin(), held.end());
        }
        EXPECT_EQ(counts, c.archives);
        EXPECT_EQ(std::count_if(recorded.begin(), recorded.end(),
                                [&](std::uint64_t time) { return archived.count(time) == 0; }),
                  0)
            << "fixes in no archive";
        // A first fix shared by two tracks is each one's first in its own archive only.
        for (const std::uint64_t first : first_fixes) {
            const auto tracks_beginning_there =
                std::count(first_fixes.begin(), first_fixes.end(), first);
            const auto archives_beginning_there =
                std::count_if(times.begin(), times.end(), [&](const auto& archive_times) {
                    return !archive_times.second.empty() && archive_times.second[0] == first;
                });
            EXPECT_EQ(archives_beginning_there, tracks_beginning_there);
        }
    }
}

TEST_F(TrackFolders, ExportWritesRunsStopsAndTheTracksFiles)
{
    auto track = today(30, {Mark(u"", 0, mark_kind_track_begin, 1234.5, true),
                            Mark(u"", 10, mark_kind_break, 75.0, true),
                            Mark(u"Lunch", 20, mark_kind_pushpin, 0.0, true),
                            Mark(u"", 25, mark_kind_break, 42.0, true),
                            Mark(u"", 30, mark_kind_disconnect, 0.0, true),
                            Mark(u"", 31, mark_kind_break, 5.0, true)});
    Sandbox::write(today_file("notes.txt"), "not a track file");
    ASSERT_EQ(export_kmz(track, u"", texts), ExportResult::exported);
    EXPECT_EQ(track, nullptr);

    const fs::path kmz = archive("2009-01-05.kmz");
    EXPECT_EQ(entry_names(kmz),
              (std::vector<std::string>{"Doc.kml", "track.0", "track.1", "track.2", "track.3",
                                        "track.4", "track.5", "track.6", "track.7", "track.8",
                                        "track.9", "track.xml"}));
    EXPECT_FALSE(fs::exists(sandbox.app() / "Doc.kml"));
    EXPECT_NE(entry_text(kmz, u"track.xml").find("name=\"Lunch\" index=\"20\" type=\"5\""),
              std::string::npos);

    const std::vector<Placemark> found = placemarks(entry_text(kmz, u"Doc.kml"));
    ASSERT_EQ(found.size(), 6u);
    const std::string date = narrow(date_time_text(start, true));
    // Points first, in the order added: golf at 0, coffee at 10, golf at 20, coffee at 25.
    EXPECT_EQ(found[0].name, "<Track_begin> " + date + " 10:00:00");
    // A run's times are those of its own points, the first to the last; its distance is its
    // line's, which reaches the next run's first point: 20 steps of about 10.2 m, whatever the
    // marks' values.
    EXPECT_EQ(found[0].description, date + " 10:00:00 - 10:00:19<br><Distance> 203 <Meter><br>"
                                           "<Duration> 19 <Second><br>");
    EXPECT_NE(found[0].icon.find("palette"), std::string::npos) << found[0].icon;
    expect_at(found[0], 0, points[0]);
    EXPECT_EQ(found[1].name, date + " 10:00:10");
    EXPECT_EQ(found[1].description, "<Break> 1:15 <Min>");
    expect_at(found[1], 0, points[10]);
    EXPECT_NE(found[1].icon, found[0].icon);
    EXPECT_EQ(found[2].name, "Lunch " + date + " 10:00:20");
    EXPECT_EQ(found[2].description, date + " 10:00:20 - 10:00:29<br><Distance> 91.4 <Meter><br>"
                                           "<Duration> 9 <Second><br>");
    expect_at(found[2], 0, points[20]);
    EXPECT_EQ(found[3].description, "<Break> 42 <Second>");
    expect_at(found[3], 0, points[25]);
    // Lines: the first reaches the next run's first point, the last goes to the last point.
    ASSERT_TRUE(found[4].line);
    EXPECT_EQ(found[4].name, found[0].name);
    ASSERT_EQ(found[4].coordinates.size(), 2u * 21);
    for (int i = 0; i <= 20; ++i) {
        expect_at(found[4], static_cast<std::size_t>(i), points[static_cast<std::size_t>(i)]);
    }
    ASSERT_TRUE(found[5].line);
    ASSERT_EQ(found[5].coordinates.size(), 2u * 10);
    expect_at(found[5], 9, points[29]);

    EXPECT_TRUE(fs::exists(today_file("track.0")));
    EXPECT_TRUE(fs::exists(today_file("notes.txt")));
    auto again = std::make_unique<StoredTrack>(today_track_path);
    EXPECT_EQ(again->point_count(), 30);
    EXPECT_EQ(again->marks.size(), 6u);
}

// A day with gaps: the recorder kept the whole day's distance in the first mark and none in the
// Disconnect marks after the gaps, so the marks file holds those values while each run of the
// archive reads the length of its own line. A line never crosses a gap: it ends on its own last
// point before a Disconnect mark, and before a step that the recorder's distance leaves out (a
// marks file that lost its Disconnect marks), within a run too, where it goes on after the gap;
// where runs meet without a gap, it reaches the next run's first point, and its distance counts
// that step.
TEST_F(TrackFolders, EachRunsLineEndsBeforeAGapAndItsDistanceIsTheLineDrawn)
{
    const double whole_day = 12400.0;
    auto track = today(0, {Mark(u"", 0, mark_kind_track_begin, whole_day, true),
                           Mark(u"", 30, mark_kind_disconnect, 0.0, true),
                           Mark(u"Hut", 45, mark_kind_pushpin, 0.0, true),
                           Mark(u"", 60, mark_kind_disconnect, 0.0, true),
                           Mark(u"", 70, mark_kind_pass, 3.0, true)});
    // Stretches a second apart within each; between them about 2 km and 600 s (at 30 and 60),
    // or 2 km and 120 s with no Disconnect mark (at 70 and 75).
    points = marks_test::walk(start, 80);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int stretch = i >= 75 ? 4 : i >= 70 ? 3 : i >= 60 ? 2 : i >= 30 ? 1 : 0;
        const int seconds = std::min(stretch, 2) * 600 + std::max(stretch - 2, 0) * 120;
        points[i].latitude += stretch * 0.02;
        points[i].time.set_ticks(points[i].time.ticks() +
                                 static_cast<std::uint64_t>(seconds) * DateTime::ticks_per_second);
        ASSERT_TRUE(track->track.append(points[i], false));
    }
    const auto line_length = [&](std::size_t first, std::size_t end) {
        double length = 0.0;
        for (std::size_t i = first + 1; i < end; ++i)
            length += gps::distance(points[i], points[i - 1], true);
        return length;
    };
    // The lines, each from its first point up to (not including) the end, and the lines of each
    // run.
    const struct {
        std::size_t first, end;
    } lines_drawn[] = {{0, 30}, {30, 46}, {45, 60}, {60, 70}, {70, 75}, {75, 80}};
    const std::vector<std::size_t> runs[] = {{0}, {1}, {2}, {3}, {4, 5}};
    const fs::path kmz = archive("gaps.kmz");
    ASSERT_EQ(export_kmz(track, kmz.u16string(), texts), ExportResult::exported);
    std::vector<std::string> distances;
    std::vector<Placemark> lines;
    for (const Placemark& placemark : placemarks(entry_text(kmz, u"Doc.kml"))) {
        if (placemark.line) {
            lines.push_back(placemark);
            continue;
        }
        const std::size_t at = placemark.description.find("<Distance> ");
        ASSERT_NE(at, std::string::npos) << placemark.description;
        distances.push_back(
            placemark.description.substr(at, placemark.description.find("<br>", at) - at));
    }
    ASSERT_EQ(lines.size(), std::size(lines_drawn));
    for (std::size_t k = 0; k < std::size(lines_drawn); ++k) {
        const std::size_t vertices = lines_drawn[k].end - lines_drawn[k].first;
        ASSERT_EQ(lines[k].coordinates.size(), 2 * vertices) << "line " << k;
        expect_at(lines[k], 0, points[lines_drawn[k].first]);
        expect_at(lines[k], vertices - 1, points[lines_drawn[k].end - 1]);
    }
    ASSERT_EQ(distances.size(), std::size(runs));
    for (std::size_t k = 0; k < std::size(runs); ++k) {
        double length = 0.0;
        for (const std::size_t line : runs[k])
            length += line_length(lines_drawn[line].first, lines_drawn[line].end);
        EXPECT_GT(length, 40.0);
        EXPECT_EQ(distances[k],
                  "<Distance> " + narrow(format_length(length, true, true, 0, texts.translate)))
            << "run " << k;
    }
    EXPECT_NE(entry_text(kmz, u"track.xml").find("index=\"0\" type=\"6\" value=\"12400.000000\""),
              std::string::npos);
}

// A lone fix between two gaps of two minutes, with no Disconnect mark around it (a marks file
// that lost them): no line of one point, and the run's Distance once, on its placemark, however
// many lines it draws.
TEST_F(TrackFolders, ALoneFixBetweenTwoGapsDrawsNoLineAndTheDistanceIsToldOnce)
{
    auto track = today(0, {Mark(u"", 0, mark_kind_track_begin, 0.0, true)});
    points = marks_test::walk(start, 21);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::uint64_t gaps = i >= 11 ? 2 : i >= 10 ? 1 : 0;
        points[i].time.set_ticks(points[i].time.ticks() + gaps * 120 * DateTime::ticks_per_second);
        ASSERT_TRUE(track->track.append(points[i], false));
    }
    const fs::path kmz = archive("lone.kmz");
    ASSERT_EQ(export_kmz(track, kmz.u16string(), texts), ExportResult::exported);
    std::vector<Placemark> lines;
    std::vector<std::string> told;
    for (const Placemark& placemark : placemarks(entry_text(kmz, u"Doc.kml"))) {
        if (placemark.line)
            lines.push_back(placemark);
        if (placemark.description.find("<Distance>") != std::string::npos)
            told.push_back(placemark.description);
    }
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& [line, first] : {std::pair{0, 0}, std::pair{1, 11}}) {
        ASSERT_EQ(lines[line].coordinates.size(), 2u * 10) << "line " << line;
        expect_at(lines[line], 0, points[first]);
        expect_at(lines[line], 9, points[first + 9]);
    }
    ASSERT_EQ(told.size(), 1u);
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (i != 10 && i != 11)
            length += gps::distance(points[i], points[i - 1], true);
    EXPECT_NE(told[0].find("<Distance> " +
                           narrow(format_length(length, true, true, 0, texts.translate)) + "<br>"),
              std::string::npos)
        << told[0];
}

// A mark's name may hold characters that XML 1.0 forbids (one read from a marks file written
// elsewhere, or typed in): the archive's documents leave them out, and other readers take them.
TEST_F(TrackFolders, ExportedDocumentsAreWellFormedWhateverTheMarkNames)
{
    if (!have("unzip") || !have("xmllint")) {
        GTEST_SKIP() << "unzip or xmllint is not installed (tools/setup.sh installs them)";
    }
    auto track = today(12, {Mark(u"Run\u0001 \u001B[1m", 0, mark_kind_track_begin, 10.0, true),
                            Mark(u"Lunch\u0008\uFFFE\xD800", 6, mark_kind_pushpin, 0.0, true)});
    const fs::path kmz = archive("control.kmz");
    ASSERT_EQ(export_kmz(track, kmz.u16string(), texts), ExportResult::exported);
    const fs::path out = sandbox.app() / "unzipped";
    ASSERT_EQ(
        run("unzip -q -o '" + kmz.string() + "' Doc.kml track.xml -d '" + out.string() + "' 2>&1"),
        "");
    for (const char* name : {"Doc.kml", "track.xml"}) {
        EXPECT_EQ(run("xmllint --noout '" + (out / name).string() + "' 2>&1"), "")
            << Sandbox::read(out / name);
    }
    const std::vector<Placemark> found = placemarks(entry_text(kmz, u"Doc.kml"));
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].name.rfind("Run [1m ", 0), 0u) << found[0].name;
    EXPECT_EQ(found[1].name.rfind("Lunch ", 0), 0u) << found[1].name;
}

TEST_F(TrackFolders, RunsThatCoverNoPointsGiveNoLine)
{
    auto track = today(
        12, {Mark(u"", 0, mark_kind_track_begin, 0.0, true),
             Mark(u"", 5, mark_kind_pass, 3.0, true), Mark(u"", 5, mark_kind_pushpin, 0.0, true),
             Mark(u"", 8, mark_kind_break, 1.0, true), Mark(u"", 12, mark_kind_break, 1.0, true)});
    const fs::path kmz = archive("named.kmz");
    ASSERT_EQ(export_kmz(track, kmz.u16string(), texts), ExportResult::exported);
    const std::vector<Placemark> found = placemarks(entry_text(kmz, u"Doc.kml"));
    int lines = 0;
    int golf = 0;
    for (const Placemark& placemark : found) {
        lines += placemark.line ? 1 : 0;
        golf += !placemark.line && placemark.name.rfind("<Break>", 0) != 0 &&
                        placemark.description.find("<Break>") == std::string::npos
                    ? 1
                    : 0;
    }
    // Track_begin over 0..5, the Pass at 5 covers nothing (the Pushpin shares its index) but
    // keeps its placemark, the Pushpin over 5..11 with the stop at 8; the stop at 12 lies after
    // the last point.
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(golf, 3);
    EXPECT_EQ(found.size(), 6u);
}

struct SharedPointCase {
    const char* name;
    MarkList marks;
    // The placemarks of points (no lines), by name without their time.
    std::vector<std::string> placemarks;
};

void PrintTo(const SharedPointCase& c, std::ostream* out)
{
    *out << c.name;
}

class TrackFoldersSharedPoint : public TrackFolders,
                                public ::testing::WithParamInterface<SharedPointCase> {};

// Every mark of a point reaches the archive: a pushpin set where the recording resumed after a
// pause, before or after the Disconnect mark there, one set before the track's first fix beside
// its Track_begin mark, and a stop among them. Their run is drawn once; each of them names a
// placemark on its first point with that run's description.
TEST_P(TrackFoldersSharedPoint, EveryMarkOfAPointKeepsItsPlacemark)
{
    auto track = today(30, GetParam().marks);
    const fs::path kmz = archive("shared.kmz");
    ASSERT_EQ(export_kmz(track, kmz.u16string(), texts), ExportResult::exported);
    std::vector<std::string> names;
    // The descriptions of the run placemarks, by the time that ends their names.
    std::map<std::string, std::set<std::string>> descriptions;
    std::size_t runs = 0;
    for (const Placemark& placemark : placemarks(entry_text(kmz, u"Doc.kml"))) {
        if (placemark.line)
            continue;
        if (placemark.description.rfind("<Break>", 0) == 0) {
            names.push_back("<Break>");
            continue;
        }
        names.push_back(placemark.name.substr(0, placemark.name.find(' ')));
        descriptions[placemark.name.substr(placemark.name.rfind(' '))].insert(
            placemark.description);
        ++runs;
    }
    EXPECT_EQ(names, GetParam().placemarks);
    EXPECT_LT(descriptions.size(), runs);
    for (const auto& [time, texts] : descriptions)
        EXPECT_EQ(texts.size(), 1u) << time;
}

INSTANTIATE_TEST_SUITE_P(
    Marks, TrackFoldersSharedPoint,
    ::testing::Values(SharedPointCase{"PushpinThenDisconnect",
                                      {Mark(u"", 0, mark_kind_track_begin, 0.0, true),
                                       Mark(u"P30", 16, mark_kind_pushpin, 0.0, true),
                                       Mark(u"", 16, mark_kind_disconnect, 0.0, true)},
                                      {"<Track_begin>", "P30", "<Disconnect>"}},
                      SharedPointCase{"DisconnectThenPushpin",
                                      {Mark(u"", 0, mark_kind_track_begin, 0.0, true),
                                       Mark(u"", 16, mark_kind_disconnect, 0.0, true),
                                       Mark(u"P30", 16, mark_kind_pushpin, 0.0, true)},
                                      {"<Track_begin>", "<Disconnect>", "P30"}},
                      SharedPointCase{"PushpinAloneBetweenTwoDisconnects",
                                      {Mark(u"", 0, mark_kind_track_begin, 0.0, true),
                                       Mark(u"", 16, mark_kind_disconnect, 0.0, true),
                                       Mark(u"P30", 16, mark_kind_pushpin, 0.0, true),
                                       Mark(u"", 17, mark_kind_disconnect, 0.0, true)},
                                      {"<Track_begin>", "<Disconnect>", "P30", "<Disconnect>"}},
                      SharedPointCase{"PushpinAtTheFirstFix",
                                      {Mark(u"", 0, mark_kind_track_begin, 0.0, true),
                                       Mark(u"Hut", 0, mark_kind_pushpin, 0.0, true),
                                       Mark(u"", 16, mark_kind_disconnect, 0.0, true)},
                                      {"<Track_begin>", "Hut", "<Disconnect>"}},
                      SharedPointCase{"AStopAmongThem",
                                      {Mark(u"", 0, mark_kind_track_begin, 0.0, true),
                                       Mark(u"", 16, mark_kind_disconnect, 0.0, true),
                                       Mark(u"", 16, mark_kind_break, 30.0, true),
                                       Mark(u"P30", 16, mark_kind_pushpin, 0.0, true)},
                                      {"<Track_begin>", "<Disconnect>", "P30", "<Break>"}}),
    [](const auto& info) { return std::string(info.param.name); });

// In English, the archive names each run by what its mark says happened there: a Disconnect
// mark stands where recording resumed, after a pause as after a lost signal or a restart.
TEST_F(TrackFolders, TheArchiveNamesTheRunsOfEveryMarkInEnglish)
{
    fundo::StringTranslator english;
    ASSERT_TRUE(english.load(platform::utf8_to_utf16((stage_folder() / "English.lng").string())));
    const TrackTexts english_texts{
        [&](const std::u16string& key) { return english.translate(key, key); }, 0};
    auto track = today(40, {Mark(u"", 0, mark_kind_track_begin, 0.0, true),
                            Mark(u"", 10, mark_kind_break, 75.0, true),
                            Mark(u"", 20, mark_kind_disconnect, 0.0, true),
                            Mark(u"", 30, mark_kind_pass, 4.0, true)});
    const fs::path kmz = archive("words.kmz");
    ASSERT_EQ(export_kmz(track, kmz.u16string(), english_texts), ExportResult::exported);
    const std::string date = narrow(date_time_text(start, true)) + " ";
    std::vector<std::string> names;
    std::vector<std::string> descriptions;
    for (const Placemark& placemark : placemarks(entry_text(kmz, u"Doc.kml")))
        if (!placemark.line) {
            names.push_back(placemark.name);
            descriptions.push_back(placemark.description);
        }
    EXPECT_EQ(names, (std::vector<std::string>{"Start " + date + "10:00:00", date + "10:00:10",
                                               "Resumed " + date + "10:00:20",
                                               "Pushpin passed " + date + "10:00:30"}));
    ASSERT_EQ(descriptions.size(), 4u);
    EXPECT_EQ(descriptions[1], "Stop 1:15 min");
}

// Ten minutes of fixes in zones a half hour off whole hours, and across the end of summer time:
// the run and its stop are named at the zone's offset at each moment, and the run lasts what
// its fixes took.
TEST_F(TrackFolders, RunsAndStopsAreNamedInTheZonesOwnLocalTime)
{
    const struct {
        const char* zone;
        DateTime start;
        const char16_t* local_date;
        const char* first;
        const char* stop;
        const char* last;
    } cases[] = {
        {"Asia/Kolkata", marks_test::utc(2026, 12, 17, 10, 9, 50), u"20261217", "15:39:50",
         "15:44:50", "15:49:49"},
        {"America/St_Johns", marks_test::utc(2026, 12, 17, 10, 9, 50), u"20261217", "6:39:50",
         "6:44:50", "6:49:49"},
        {"Australia/Adelaide", marks_test::utc(2026, 12, 17, 10, 9, 50), u"20261217", "20:39:50",
         "20:44:50", "20:49:49"},
        // Summer time ends at 01:00 UTC, five minutes after the first fix.
        {"Europe/Berlin", marks_test::utc(2026, 10, 25, 0, 55, 0), u"20261025", "2:55:00",
         "2:00:00", "2:04:59"},
    };
    for (const auto& c : cases) {
        const test_support::ScopedEnvironment zone("TZ", c.zone);
        start = c.start;
        auto track = today(600, {Mark(u"", 0, mark_kind_track_begin, 0.0, true),
                                 Mark(u"", 300, mark_kind_break, 60.0, true)});
        track->date = to_local_time(start);
        const fs::path kmz = archive("zone.kmz");
        ASSERT_EQ(export_kmz(track, kmz.u16string(), texts), ExportResult::exported) << c.zone;
        const std::vector<Placemark> found = placemarks(entry_text(kmz, u"Doc.kml"));
        ASSERT_EQ(found.size(), 3u) << c.zone;
        const std::string date = narrow(date_time_text(DateTime::from_text(c.local_date), true));
        EXPECT_EQ(found[0].name, "<Track_begin> " + date + " " + c.first) << c.zone;
        EXPECT_EQ(found[0].description, date + " " + c.first + " - " + c.last +
                                            "<br><Distance> 6.1 <Km><br>"
                                            "<Duration> 9:59 <Min><br>")
            << c.zone;
        EXPECT_EQ(found[1].name, date + " " + c.stop) << c.zone;
        fs::remove(kmz);
    }
}

// A track begun under UTC and archived in Kolkata is named in the zone it was recorded in, as the
// track view shows it, not at the device's offset of the day it is archived.
TEST_F(TrackFolders, ATrackIsArchivedInTheZoneItWasRecordedIn)
{
    start = marks_test::utc(2026, 12, 17, 15, 52, 35);
    std::unique_ptr<StoredTrack> track;
    {
        const test_support::ScopedEnvironment zone("TZ", "UTC0");
        track = today(600, {Mark(u"", 0, mark_kind_track_begin, 0.0, true),
                            Mark(u"", 300, mark_kind_break, 60.0, true)});
        track->date = to_local_time(start);
    }
    const test_support::ScopedEnvironment zone("TZ", "Asia/Kolkata");
    const fs::path kmz = archive("zone.kmz");
    ASSERT_EQ(export_kmz(track, kmz.u16string(), texts), ExportResult::exported);
    const std::vector<Placemark> found = placemarks(entry_text(kmz, u"Doc.kml"));
    ASSERT_EQ(found.size(), 3u);
    const std::string date = narrow(date_time_text(DateTime::from_text(u"20261217"), true));
    EXPECT_EQ(found[0].name, "<Track_begin> " + date + " 15:52:35");
    const std::string times = date + " 15:52:35 - 16:02:34<br>";
    EXPECT_EQ(found[0].description.substr(0, times.size()), times);
    EXPECT_EQ(found[1].name, date + " 15:57:35");
}

TEST_F(TrackFolders, NothingIsWrittenForATrackWithoutPointsOrDate)
{
    std::unique_ptr<StoredTrack> none;
    EXPECT_EQ(export_kmz(none, u"", texts), ExportResult::nothing_to_do);
    auto empty = today(0, {Mark(u"", 0, mark_kind_track_begin, 0.0, true)});
    EXPECT_EQ(export_kmz(empty, u"", texts), ExportResult::nothing_to_do);
    EXPECT_NE(empty, nullptr);
    empty.reset();
    auto undated = today(5, {Mark(u"", 0, mark_kind_track_begin, 0.0, true)}, false);
    EXPECT_EQ(export_kmz(undated, u"", texts), ExportResult::nothing_to_do);
    EXPECT_NE(undated, nullptr);
    EXPECT_FALSE(fs::exists(sandbox.tracks()));
}

TEST_F(TrackFolders, AFailedExportIsReportedAndLosesNothing)
{
    // The archive's temporary name is taken by a folder, then the track folder's place by a
    // file.
    fs::create_directories(archive("2009-01-05.kmz.tmp") / "inside");
    auto track = today(15, {Mark(u"", 0, mark_kind_track_begin, 10.0, true)});
    EXPECT_EQ(export_kmz(track, u"", texts), ExportResult::failed);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->point_count(), 15);
    EXPECT_TRUE(fs::is_directory(archive("2009-01-05.kmz.tmp") / "inside"));
    EXPECT_FALSE(fs::exists(archive("2009-01-05.kmz")));
    EXPECT_NE(sandbox.log_text().find(archive("2009-01-05.kmz").string()), std::string::npos)
        << sandbox.log_text();

    fs::remove_all(sandbox.tracks());
    Sandbox::write(sandbox.tracks(), "a file where the folder should be");
    EXPECT_EQ(close_track(track, texts), ExportResult::failed);
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->has_date());
    EXPECT_TRUE(fs::exists(today_file("track.0")));
    EXPECT_TRUE(fs::exists(today_file("track.xml")));

    fs::remove(sandbox.tracks());
    EXPECT_EQ(export_kmz(track, u"", texts), ExportResult::exported);
    EXPECT_EQ(placemarks(entry_text(archive("2009-01-05.kmz"), u"Doc.kml")).size(), 2u);
}

TEST_F(TrackFolders, AFullVolumeKeepsWhatWasRecordedAndStillExports)
{
    auto track = today(10, {Mark(u"", 0, mark_kind_track_begin, 10.0, true)});
    track->track.set_free_space_probe([](const std::u16string&) { return 100.0; });
    for (const gps::Point& point : marks_test::walk(marks_test::utc(2009, 1, 5, 10, 1, 0), 5)) {
        EXPECT_FALSE(track->track.append(point, false));
    }
    EXPECT_EQ(track->point_count(), 10);
    ASSERT_EQ(export_kmz(track, u"", texts), ExportResult::exported);
    const std::vector<Placemark> found =
        placemarks(entry_text(archive("2009-01-05.kmz"), u"Doc.kml"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].coordinates.size(), 2u * 10);
}

TEST_F(TrackFolders, AReadOnlyDocumentsFolderFailsTheExportAndKeepsTheTrack)
{
    fs::create_directories(sandbox.tracks());
    fs::permissions(sandbox.tracks(), fs::perms::owner_read | fs::perms::owner_exec);
    if (access(sandbox.tracks().c_str(), W_OK) == 0) {
        fs::permissions(sandbox.tracks(), fs::perms::owner_all);
        GTEST_SKIP() << "the folder stays writable for this user (root)";
    }
    auto track = today(10, {Mark(u"", 0, mark_kind_track_begin, 10.0, true)});
    EXPECT_EQ(export_kmz(track, u"", texts), ExportResult::failed);
    EXPECT_EQ(close_track(track, texts), ExportResult::failed);
    fs::permissions(sandbox.tracks(), fs::perms::owner_all);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->point_count(), 10);
    EXPECT_TRUE(fs::exists(today_file("track.xml")));
    EXPECT_NE(sandbox.log_text().find(sandbox.tracks().string()), std::string::npos);
}

// Each track takes the first name its date leaves free, "New" as every other export.
TEST_F(TrackFolders, NewTwiceOnOneDayGivesTwoArchivesAndEmptiesToday)
{
    for (const char* expected : {"2009-01-05.kmz", "2009-01-05_1.kmz"}) {
        auto track = today(8, {Mark(u"", 0, mark_kind_track_begin, 5.0, true)});
        start = marks_test::utc(2009, 1, 5, 14, 0, 0);
        Sandbox::write(today_file("leftover.txt"), "x");
        EXPECT_EQ(close_track(track, texts), ExportResult::exported);
        EXPECT_EQ(track, nullptr);
        EXPECT_TRUE(fs::exists(archive(expected))) << expected;
        EXPECT_TRUE(fs::is_empty(sandbox.app() / "tracks" / "today")) << expected;
        EXPECT_FALSE(TrackMarks(today_track_path).has_date());
    }
    EXPECT_FALSE(fs::exists(archive("2009-01-05_2.kmz")));

    auto empty = today(0, {});
    EXPECT_EQ(close_track(empty, texts), ExportResult::nothing_to_do);
    EXPECT_EQ(empty, nullptr);
    EXPECT_TRUE(fs::is_empty(sandbox.app() / "tracks" / "today"));
    std::unique_ptr<StoredTrack> none;
    EXPECT_EQ(close_track(none, texts), ExportResult::nothing_to_do);
}

// "New" deletes today's files only once nothing of them can be lost: not points that no archive
// could take for want of a date, nor a level file that did not open (a folder in its place).
TEST_F(TrackFolders, NewKeepsTheFilesThatNoArchiveHolds)
{
    const struct {
        const char* what;
        int points;
        bool dated;
        const char* unopened;
    } cases[] = {{"points without a date", 8, false, nullptr},
                 {"a level file that does not open", 0, true, "track.3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        today(c.points, {Mark(u"", 0, mark_kind_track_begin, 5.0, true)}, c.dated).reset();
        if (c.unopened) {
            fs::remove(today_file(c.unopened));
            fs::create_directories(today_file(c.unopened) / "held");
        }
        std::vector<std::string> before;
        for (const auto& entry : fs::directory_iterator(sandbox.app() / "tracks" / "today")) {
            before.push_back(entry.path().filename().string());
        }
        auto track = std::make_unique<StoredTrack>(today_track_path);
        EXPECT_EQ(close_track(track, texts), ExportResult::failed);
        ASSERT_NE(track, nullptr);
        track.reset();
        for (const std::string& name : before) {
            EXPECT_TRUE(fs::exists(today_file(name))) << name;
        }
        EXPECT_EQ(before.size(), 11u);
        EXPECT_FALSE(fs::exists(sandbox.tracks()));
        fs::remove_all(sandbox.app() / "tracks" / "today");
    }
}

TEST_F(TrackFolders, ExitingTwiceRewritesTheSameArchive)
{
    auto track = today(6, {Mark(u"", 0, mark_kind_track_begin, 5.0, true)});
    ASSERT_EQ(export_kmz(track, u"", texts), ExportResult::exported);
    track = std::make_unique<StoredTrack>(today_track_path);
    for (const gps::Point& point : marks_test::walk(marks_test::utc(2009, 1, 5, 11, 0, 0), 4)) {
        ASSERT_TRUE(track->track.append(point, false));
    }
    ASSERT_EQ(export_kmz(track, u"", texts), ExportResult::exported);
    const std::vector<Placemark> found =
        placemarks(entry_text(archive("2009-01-05.kmz"), u"Doc.kml"));
    // The hour between the two exports is a gap in the line.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].coordinates.size(), 2u * 6);
    EXPECT_EQ(found[2].coordinates.size(), 2u * 4);
    EXPECT_EQ(std::distance(fs::directory_iterator(sandbox.tracks()), fs::directory_iterator()), 1);
}

TEST_F(TrackFolders, TodaysTrackReopensWithItsPushpin)
{
    PushpinRestore pushpin;
    std::unique_ptr<StoredTrack> track;
    EXPECT_FALSE(open_today_track(track, pushpin));
    EXPECT_EQ(track, nullptr);

    const struct {
        MarkList marks;
        int state;
        int point;
    } cases[] = {
        {{Mark(u"", 0, mark_kind_track_begin, 0, true)}, 0, -1},
        {{Mark(u"a", 2, mark_kind_pushpin, 0, true), Mark(u"b", 7, mark_kind_pushpin, 0, true),
          Mark(u"", 9, mark_kind_break, 0, true)},
         2,
         7},
        {{Mark(u"a", 2, mark_kind_pushpin, 0, true), Mark(u"b", 10, mark_kind_pushpin, 0, true)},
         1,
         -1},
    };
    for (const auto& c : cases) {
        today(10, c.marks).reset();
        pushpin = PushpinRestore();
        pushpin.state = 4;
        ASSERT_TRUE(open_today_track(track, pushpin));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->point_count(), 10);
        EXPECT_EQ(track->marks.size(), c.marks.size());
        EXPECT_EQ(pushpin.state, c.state);
        if (c.point >= 0) {
            EXPECT_NEAR(pushpin.point.latitude, points[static_cast<std::size_t>(c.point)].latitude,
                        1e-6);
        }
        track.reset();
    }

    // Undated points reopen with their first point's date and the marks the file gave.
    today(10, {Mark(u"a", 4, mark_kind_pushpin, 0, true)}, false).reset();
    ASSERT_TRUE(open_today_track(track, pushpin));
    EXPECT_TRUE(track->date.equals(start));
    ASSERT_EQ(track->marks.size(), 1u);
    EXPECT_EQ(track->marks[0].name, u"a");
    EXPECT_EQ(pushpin.state, 2);
    track.reset();

    today(0, {Mark(u"", 0, mark_kind_track_begin, 0, true)}, false).reset();
    track = std::make_unique<StoredTrack>((sandbox.root() / "other").u16string());
    pushpin.state = 3;
    EXPECT_FALSE(open_today_track(track, pushpin));
    EXPECT_NE(track, nullptr);
    EXPECT_EQ(pushpin.state, 3);
}

// Two evenings recorded into one track with the receiver off between them (the recorder left
// on): every fix of both reopens, in the order recorded, and the pushpins stay on their points,
// whichever evening holds more fixes.
TEST_F(TrackFolders, TodaysTrackOfTwoEveningsReopensWhole)
{
    const struct {
        int first, second;
    } cases[] = {{30, 60}, {60, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        const int pinned = c.first + 15;
        auto recorded = today(c.first, {Mark(u"", 0, mark_kind_track_begin, 0, true),
                                        Mark(u"P10", 10, mark_kind_pushpin, 0, true),
                                        Mark(u"", c.first, mark_kind_disconnect, 0, true),
                                        Mark(u"P2", pinned, mark_kind_pushpin, 0, true)});
        const DateTime later = marks_test::utc(2009, 1, 6, 10, 15, 0);
        for (const gps::Point& point : marks_test::walk(later, c.second)) {
            ASSERT_TRUE(recorded->track.append(point, false));
            points.push_back(point);
        }
        recorded.reset();

        PushpinRestore pushpin;
        std::unique_ptr<StoredTrack> track;
        ASSERT_TRUE(open_today_track(track, pushpin));
        ASSERT_EQ(track->point_count(), c.first + c.second);
        for (int i = 0; i < c.first + c.second; ++i)
            ASSERT_TRUE(
                track->track.point_at(i).time.equals(points[static_cast<std::size_t>(i)].time))
                << i;
        std::vector<std::int32_t> indices;
        for (const Mark& mark : track->marks)
            indices.push_back(mark.index);
        EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 10, c.first, pinned}));
        EXPECT_EQ(pushpin.state, 2);
        EXPECT_TRUE(pushpin.point.time.equals(points[static_cast<std::size_t>(pinned)].time));
        EXPECT_TRUE(track->track.check_levels());
        EXPECT_EQ(sandbox.log_text().find("more than a day"), std::string::npos);
        track.reset();
    }
}

TEST_F(TrackFolders, OgrReadsTheExportedTrack)
{
    if (!have("ogr2ogr")) {
        GTEST_SKIP() << "ogr2ogr is not installed (tools/setup.sh installs gdal-bin)";
    }
    auto track = today(40, {Mark(u"", 0, mark_kind_track_begin, 400.0, true),
                            Mark(u"", 15, mark_kind_break, 30.0, true),
                            Mark(u"", 25, mark_kind_disconnect, 0.0, true)});
    ASSERT_EQ(export_kmz(track, u"", texts), ExportResult::exported);
    const std::string json = run("ogr2ogr -f GeoJSON /vsistdout/ '" +
                                 archive("2009-01-05.kmz").string() + "' 2>/dev/null");
    std::vector<std::vector<double>> lines;
    int features = 0;
    std::istringstream rows(json);
    for (std::string row; std::getline(rows, row);) {
        if (row.find("\"Feature\"") == std::string::npos) {
            continue;
        }
        ++features;
        const std::size_t at = row.find("\"LineString\"");
        if (at == std::string::npos) {
            continue;
        }
        std::vector<double> numbers;
        const std::string geometry = row.substr(row.find("\"coordinates\"", at) + 15);
        const char* p = geometry.c_str();
        for (char* end = nullptr; *p != '\0' && *p != '}';) {
            const double value = std::strtod(p, &end);
            if (end != p) {
                numbers.push_back(value);
                p = end;
            } else {
                ++p;
            }
        }
        lines.push_back(numbers);
    }
    EXPECT_EQ(features, 5) << json;
    ASSERT_EQ(lines.size(), 2u) << json;
    const auto check = [&](const std::vector<double>& line, int first, int count) {
        ASSERT_EQ(line.size(), 3u * static_cast<std::size_t>(count)) << json;
        for (int i = 0; i < count; ++i) {
            const gps::Point& point = points[static_cast<std::size_t>(first + i)];
            EXPECT_NEAR(line[3 * static_cast<std::size_t>(i)], point.longitude, 1e-6);
            EXPECT_NEAR(line[3 * static_cast<std::size_t>(i) + 1], point.latitude, 1e-6);
        }
    };
    // The first line ends before the Disconnect mark; the second goes to the last point.
    check(lines[0], 0, 25);
    check(lines[1], 25, 15);
}

} // namespace
