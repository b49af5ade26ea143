// The GPX file of a stored track: its segments split where the KMZ's lines break, its points,
// heights and UTC times whatever the zone, its pushpins with whatever their notes hold, and a
// write that leaves the old file whole when it is cancelled, refused or has nothing to write.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "app/track/gpx_export.h"
#include "app/track/stored_track.h"
#include "platform/text/utf8.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utc_time.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;

// The translator wraps each key in angle brackets so that a translated text is told apart from a
// note in the file: a pushpin without a note is expected back as "<Pushpin>".
const fundo::Translator translate = [](const std::u16string& key) { return u"<" + key + u">"; };

// One recorded fix: seconds after the track's start, and whether it has a height.
struct Fix {
    // An offset from `start_`, not the fix's position, so a case can make gaps and steps back in
    // time. The test finds each written point again by its time, so the fixes of one case need
    // distinct seconds.
    int seconds;
    // When false, `fix_point` stores an altitude of 0.0 and the written point is expected to carry
    // no `ele` element.
    bool height = true;
};

// One export scenario: what is recorded, and the segments and waypoints the written file must
// hold.
struct Case {
    const char* what;
    std::vector<Fix> fixes;
    // Their indices are positions in `fixes`; a mark may point past the last fix.
    MarkList marks;
    // The fixes of each segment, by their position in `fixes`.
    std::vector<std::vector<int>> segments;
    // The waypoints' names as read back.
    std::vector<std::string> waypoints = {};
};

// These helpers make a checked mark of one kind with value 0.0 at a point index, as the recorder
// stores it.
Mark begin_at(int index)
{
    return Mark(u"", index, mark_kind_track_begin, 0.0, true);
}
Mark disconnect_at(int index)
{
    return Mark(u"", index, mark_kind_disconnect, 0.0, true);
}
Mark pushpin_at(int index, std::u16string note)
{
    return Mark(std::move(note), index, mark_kind_pushpin, 0.0, true);
}

// Fixes one second apart, all with a height, so nothing splits them. For example, `steady(3, 10)`
// gives seconds 10, 11 and 12.
std::vector<Fix> steady(int count, int first_second = 0)
{
    std::vector<Fix> fixes;
    for (int i = 0; i < count; ++i)
        fixes.push_back({first_second + i});
    return fixes;
}

// The place comes from the position `i`, so every fix stands somewhere else, and the height rises
// by one metre a fix (fix 3 is at 815.25). The time comes from `fix.seconds` alone.
gps::Point fix_point(const DateTime& start, int i, const Fix& fix)
{
    gps::Point point;
    point.latitude = 46.5 + i * 0.000093;
    point.longitude = 7.25 - i * 0.000021;
    // An altitude of 0.0 is how a fix without a height is stored here.
    point.altitude = fix.height ? 812.25 + i : 0.0;
    point.time = test_support::seconds_after(start, fix.seconds);
    point.speed = 3.0;
    point.satellites = 8;
    point.hdop = 1.0;
    return point;
}

// Each test stores a track in a scratch folder and writes its GPX file to day.gpx in the same
// folder.
class GpxFile : public ::testing::Test {
protected:
    // The track of the fixes, as the recorder stores it (and reads it back).
    std::unique_ptr<StoredTrack> stored(const std::vector<Fix>& fixes, const MarkList& marks)
    {
        // Emptying and recreating the track folder lets each case of a loop start with no points
        // or marks left by the case before.
        fs::remove_all(folder_.path() / "track");
        fs::create_directories(folder_.path() / "track");
        auto track = std::make_unique<StoredTrack>((folder_.path() / "track" / "t").u16string());
        EXPECT_TRUE(track->reset());
        track->date = start_;
        for (std::size_t i = 0; i < fixes.size(); ++i)
            EXPECT_TRUE(
                track->track.append(fix_point(start_, static_cast<int>(i), fixes[i]), false));
        // The marks are assigned as given, not put one by one, so the list keeps a pushpin beyond
        // the track's end and the case's own order.
        track->marks = marks;
        return track;
    }

    fs::path gpx() const { return folder_.path() / "day.gpx"; }

    // The exporter gets a non-ASCII name, which the tests expect back unchanged as the metadata
    // name and the track name. With the default, empty progress nothing is told during the write.
    GpxExport::Result write(const StoredTrack& track, const GpxExport::Progress& progress = {})
    {
        GpxExport exporter(track, u"2009-01-05 \u00e9t\u00e9", translate);
        return exporter.write(gpx().u16string(), progress);
    }

    // Two seconds before midnight UTC: the fix at second 2 falls on the next day, so a time
    // written in the wrong zone or without the day's rollover shows in the compared text.
    DateTime start_ = test_support::utc(2009, 1, 5, 23, 59, 58);
    ScratchFolder folder_;
};

// The expected GPX time of a fix: UTC, with seconds and a trailing Z. For example, `start_` plus 2
// seconds gives the next day's "T00:00:00Z".
std::string utc_text(const DateTime& start, int seconds)
{
    const DateTime t = test_support::seconds_after(start, seconds);
    // The 20 characters of the text and its terminator fit, with room left if a field prints
    // wider.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year(), t.month(), t.day(),
                  t.hour(), t.minute(), t.calendar().second);
    return text;
}

// Seven decimals at least, and the stored coordinate to within half its unit.
void expect_coordinate(const pugi::xml_attribute& attribute, double degrees, const std::string& at)
{
    const std::string text = attribute.value();
    // The digits after the dot are counted on the written text, because a value read back as a
    // double cannot show how many decimals the file gave. For example, "46.5000930" has seven.
    const std::size_t dot = text.find('.');
    ASSERT_NE(dot, std::string::npos) << at;
    EXPECT_GE(text.size() - dot - 1, 7u) << at << " " << text;
    // Half of the seventh decimal's unit is 0.5e-7; the tolerance of 1e-7 allows for the stored
    // coordinate's own rounding as well.
    EXPECT_NEAR(attribute.as_double(), degrees, 1e-7) << at;
}

// The table is built once and shared, since the test runs every case in each of three zones.
const std::vector<Case>& cases()
{
    // Expected splits: a gap of 70 s starts a new segment even without a Disconnect mark. A
    // Disconnect mark starts one even after a pause of only 3 s. A step back in time starts one. A
    // fix alone between two breaks forms no segment, so a track of lone fixes has no segment.
    // Pushpins and marks before the first run mark split nothing. A pushpin past the end gives no
    // waypoint.
    static const std::vector<Case> table = {
        {"one stretch", steady(5), {begin_at(0)}, {{0, 1, 2, 3, 4}}},
        {"a gap of 70 s that lost its Disconnect mark",
         {{0}, {1}, {2}, {72}, {73}, {74}},
         {begin_at(0)},
         {{0, 1, 2}, {3, 4, 5}}},
        {"a pause of 3 s",
         {{0}, {1}, {2}, {5}, {6}},
         {begin_at(0), disconnect_at(3)},
         {{0, 1, 2}, {3, 4}}},
        {"a Disconnect after 40 s",
         {{0}, {1}, {2}, {42}, {43}, {44}},
         {begin_at(0), disconnect_at(3)},
         {{0, 1, 2}, {3, 4, 5}}},
        {"a step back in time", {{10}, {11}, {12}, {5}, {6}}, {begin_at(0)}, {{0, 1, 2}, {3, 4}}},
        {"a lone fix between two gaps",
         {{0}, {1}, {100}, {200}, {201}},
         {begin_at(0), disconnect_at(2), disconnect_at(3)},
         {{0, 1}, {3, 4}}},
        {"lone fixes only and a pushpin",
         {{0}, {100}, {200}},
         {begin_at(0), pushpin_at(1, u"")},
         {},
         {"<Pushpin>"}},
        {"fixes without a height",
         {{0}, {1, false}, {2}, {3, false}},
         {begin_at(0)},
         {{0, 1, 2, 3}}},
        {"a pushpin does not break the line",
         steady(6),
         {begin_at(0),
          pushpin_at(2, u"Caf\u00e9 <&> \"Z\u00fcrich\" '\u96ea\u5c71' \u0413\u043e\u0440\u0430 "
                        u"\U0001F3BF\u0001\uFFFE")},
         {{0, 1, 2, 3, 4, 5}},
         {"Caf\u00e9 <&> \"Z\u00fcrich\" '\u96ea\u5c71' \u0413\u043e\u0440\u0430 \U0001F3BF"}},
        {"a pushpin without a note, and one beyond the track's end",
         steady(4),
         {begin_at(0), pushpin_at(1, u""), pushpin_at(9, u"gone")},
         {{0, 1, 2, 3}},
         {"<Pushpin>"}},
        {"points before the first run mark",
         steady(5),
         {Mark(u"", 0, mark_kind_break, 10.0, true), begin_at(2)},
         {{0, 1, 2, 3, 4}}},
        {"no marks at all", steady(3), {}, {{0, 1, 2}}},
    };
    return table;
}

// Each case in three zones: the file's times are UTC in all of them.
TEST_F(GpxFile, SegmentsPointsHeightsTimesAndPushpinsInEveryZone)
{
    // POSIX TZ strings: nine hours east of UTC, and three and a half hours west with
    // daylight-saving rules. With a half-hour offset, a time printed in local time would differ
    // even in its minutes.
    for (const char* zone : {"UTC0", "JST-9", "NST3:30NDT,M3.2.0,M11.1.0"}) {
        test_support::ScopedEnvironment tz("TZ", zone);
        // The C library reads TZ again only on `tzset`, so it is called after each change before
        // any time is converted.
        tzset();
        for (const Case& c : cases()) {
            const std::string at = std::string(c.what) + " in " + zone;
            const auto track = stored(c.fixes, c.marks);
            ASSERT_EQ(write(*track), GpxExport::Result::written) << at;
            // A successful write leaves no temporary file beside the GPX file.
            ASSERT_FALSE(fs::exists(gpx().string() + ".tmp")) << at;
            pugi::xml_document document;
            ASSERT_TRUE(document.load_file(gpx().c_str())) << at;
            const pugi::xml_node root = document.child("gpx");
            EXPECT_STREQ(root.attribute("version").value(), "1.1") << at;
            EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.topografix.com/GPX/1/1");
            EXPECT_EQ(std::string(root.child("metadata").child_value("name")),
                      "2009-01-05 \u00e9t\u00e9")
                << at;
            // The metadata time is that of the first fix, not the track's date.
            EXPECT_EQ(root.child("metadata").child_value("time"),
                      utc_text(start_, c.fixes[0].seconds))
                << at;
            const pugi::xml_node trk = root.child("trk");
            EXPECT_EQ(std::string(trk.child_value("name")), "2009-01-05 \u00e9t\u00e9") << at;

            // The segments are rebuilt as positions in `fixes` so they compare directly with the
            // case's expected list.
            std::vector<std::vector<int>> segments;
            for (const pugi::xml_node segment : trk.children("trkseg")) {
                std::vector<int> fixes;
                for (const pugi::xml_node point : segment.children("trkpt")) {
                    // Which fix it is: the time tells.
                    int found = -1;
                    // The last fix with the same time text wins; within a case the seconds are
                    // distinct, so at most one matches.
                    for (std::size_t i = 0; i < c.fixes.size(); ++i)
                        if (point.child_value("time") == utc_text(start_, c.fixes[i].seconds))
                            found = static_cast<int>(i);
                    ASSERT_GE(found, 0) << at << " " << point.child_value("time");
                    // The expected values are read back from the stored track, so the comparison
                    // is with what the store kept and not with `fix_point`'s unrounded input.
                    const gps::Point expected = track->track.point_at(found);
                    expect_coordinate(point.attribute("lat"), expected.latitude, at);
                    expect_coordinate(point.attribute("lon"), expected.longitude, at);
                    // An `ele` element is expected exactly when the fix has a height.
                    EXPECT_EQ(!point.child("ele").empty(),
                              c.fixes[static_cast<std::size_t>(found)].height)
                        << at << " fix " << found;
                    if (!point.child("ele").empty()) {
                        EXPECT_NEAR(point.child("ele").text().as_double(), expected.altitude, 0.005)
                            << at;
                    }
                    fixes.push_back(found);
                }
                segments.push_back(fixes);
            }
            EXPECT_EQ(segments, c.segments) << at;

            std::vector<std::string> waypoints;
            for (const pugi::xml_node wpt : root.children("wpt")) {
                waypoints.push_back(wpt.child_value("name"));
                // Only the names are compared as a list; each waypoint must also carry a time.
                EXPECT_FALSE(std::string(wpt.child_value("time")).empty()) << at;
            }
            EXPECT_EQ(waypoints, c.waypoints) << at;
        }
    }
    // By now the scoped variable has put TZ back, and this `tzset` makes the C library read it
    // again for the tests that follow.
    tzset();
}

// A pushpin's place and time are those of its point; the waypoints come before the track, as
// GPX 1.1 orders them.
TEST_F(GpxFile, APushpinStandsAtItsPointWithItsTime)
{
    // The pushpin is on fix 2, at second 2 after `start_`, which is midnight UTC of the next day.
    const auto track = stored(steady(4), {begin_at(0), pushpin_at(2, u"Lift")});
    ASSERT_EQ(write(*track), GpxExport::Result::written);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(gpx().c_str()));
    const pugi::xml_node root = document.child("gpx");
    const pugi::xml_node wpt = root.child("wpt");
    const gps::Point point = track->track.point_at(2);
    EXPECT_NEAR(wpt.attribute("lat").as_double(), point.latitude, 1e-7);
    EXPECT_NEAR(wpt.attribute("lon").as_double(), point.longitude, 1e-7);
    EXPECT_NEAR(wpt.child("ele").text().as_double(), point.altitude, 0.005);
    EXPECT_EQ(std::string(wpt.child_value("time")), "2009-01-06T00:00:00Z");
    std::vector<std::string> order;
    // All children of the root are listed in document order, so a waypoint written after the track
    // would show.
    for (const pugi::xml_node child : root.children())
        order.push_back(child.name());
    EXPECT_EQ(order, (std::vector<std::string>{"metadata", "wpt", "trk"}));
}

// The volume takes no file beyond a few kilobytes, as a full one refuses the rest of a file:
// the write past the limit fails (the signal it raises is ignored meanwhile).
class FullVolume {
public:
    // RLIMIT_FSIZE caps the size of any file this process writes. A write past the cap fails and
    // raises SIGXFSZ, whose default action would end the whole test process, so the signal is
    // ignored while the cap holds.
    FullVolume()
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit small = before_;
        // Only the soft limit is lowered; the hard limit stays, so the destructor can raise it
        // back.
        small.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        signal_before_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The old limit and the old handler are restored, so the tests that follow write files of any
    // size.
    ~FullVolume()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_before_);
    }
    // Copying is deleted so that the limit and the handler are restored once.
    FullVolume(const FullVolume&) = delete;
    FullVolume& operator=(const FullVolume&) = delete;

private:
    rlimit before_{};
    void (*signal_before_)(int) = nullptr;
};

// Whatever keeps the new file from being written leaves the old one as it was, and no temporary
// file beside it.
TEST_F(GpxFile, NoNewFileLeavesTheOldOneWhole)
{
    // Three blocks of points, so a write spans more than one block: cancelling on the first
    // progress call must stop it partway, and the file on the full volume gets past the cap.
    const int long_track = 3 * GpxExport::block_points;
    struct Refusal {
        const char* what;
        std::vector<Fix> fixes;
        enum { none, cancel, read_only, full } cause;
        GpxExport::Result result;
    } refusals[] = {
        {"no points", {}, Refusal::none, GpxExport::Result::empty},
        {"one point", steady(1), Refusal::none, GpxExport::Result::empty},
        {"cancelled", steady(long_track), Refusal::cancel, GpxExport::Result::cancelled},
        {"a read-only folder", steady(10), Refusal::read_only, GpxExport::Result::failed},
        {"a full volume", steady(long_track), Refusal::full, GpxExport::Result::failed},
    };
    for (const Refusal& r : refusals) {
        // The same "old file" text is put in place before each case, so the check after the write
        // shows whether the refusal touched it.
        ScratchFolder::write_file(gpx(), "old file");
        const auto track = stored(r.fixes, {begin_at(0)});
        // A folder may stay writable for some users, for example one whose file permissions do not
        // bind; the case is then skipped and the folder is left writable.
        if (r.cause == Refusal::read_only && !test_support::make_read_only(folder_.path())) {
            test_support::make_writable(folder_.path());
            std::printf("skipped: %s (no way to make a folder read-only for this user)\n", r.what);
            continue;
        }
        // The optional holds the limit only around the write; `reset` lifts it before the file is
        // read back.
        std::optional<FullVolume> full;
        if (r.cause == Refusal::full)
            full.emplace();
        int calls = 0;
        const auto result =
            write(*track, [&](double) { return ++calls, r.cause != Refusal::cancel; });
        full.reset();
        // The folder is made writable again before the checks and the next case's setup write.
        test_support::make_writable(folder_.path());
        EXPECT_EQ(result, r.result) << r.what;
        EXPECT_EQ(ScratchFolder::read_file(gpx()), "old file") << r.what;
        EXPECT_FALSE(fs::exists(gpx().string() + ".tmp")) << r.what;
        if (r.cause == Refusal::cancel) {
            EXPECT_EQ(calls, 1) << r.what;
        }
    }
}

// The progress is told once a block, rising to the whole, and the points recorded after the
// exporter was made (today's track goes on) are not in this file.
TEST_F(GpxFile, TheProgressRisesAndTheFileHoldsThePointsOfItsStart)
{
    // Two whole blocks and ten points more: the test expects exactly two progress calls for this
    // count.
    const int count = 2 * GpxExport::block_points + 10;
    auto track = stored(steady(count), {begin_at(0)});
    GpxExport exporter(*track, u"today", translate);
    std::vector<double> told;
    const auto result = exporter.write(gpx().u16string(), [&](double done) {
        told.push_back(done);
        if (told.size() == 1) {
            // A point is appended during the write, as a running recording would. The file must
            // still hold `count` points, so the exporter writes the points the track had when it
            // was made.
            EXPECT_TRUE(track->track.append(fix_point(start_, count, {count}), false));
        }
        return true;
    });
    ASSERT_EQ(result, GpxExport::Result::written);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_LT(told[0], told[1]);
    // The told fractions rise and never pass the whole, 1.0.
    EXPECT_LE(told[1], 1.0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(gpx().c_str()));
    const auto points = document.child("gpx").child("trk").child("trkseg").children("trkpt");
    EXPECT_EQ(std::distance(points.begin(), points.end()), count);
    // `bytes_written` must count the file exactly as it lies on disk.
    EXPECT_EQ(exporter.bytes_written(), fs::file_size(gpx()));
}

TEST(GpxFileName, IsTheArchivesNameBesideIt)
{
    // Only the final extension changes: a dot in the stem, as in "trip.v2", stays.
    EXPECT_EQ(GpxExport::file_name(u"/docs/Marvento/2009-01-05.kmz"),
              u"/docs/Marvento/2009-01-05.gpx");
    EXPECT_EQ(GpxExport::file_name(u"/docs/Marvento/trip.v2.kmz"), u"/docs/Marvento/trip.v2.gpx");
}

} // namespace
