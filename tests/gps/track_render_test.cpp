#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/fundo/shared_buffer.h"
#include "gps/geo/geodesy.h"
#include "gps/track/level_reader.h"
#include "gps/track/level_record.h"
#include "gps/track/stored_coordinates.h"
#include "gps/track/track.h"
#include "gps/track/track_point_record.h"
#include "gps/track/track_reader.h"
#include "gps/track/track_renderer.h"
#include "tests/support/read_calls.h"
#include "track_test_support.h"

namespace {

using gps::Track;
using test_support::ScratchFolder;
using track_test::fix;
using track_test::moved;

struct Delivered {
    Track::Location location;
    bool continues;
};

class Collector : public Track::LineProcessor {
public:
    void process(const Track::Location& location, bool continues) override
    {
        points.push_back({location, continues});
    }

    std::vector<std::int32_t> indices() const
    {
        std::vector<std::int32_t> result;
        for (const Delivered& d : points) {
            result.push_back(d.location.index);
        }
        return result;
    }
    // Number of lines: a line ends at each point that does not continue.
    int lines() const
    {
        int count = 0;
        for (const Delivered& d : points) {
            count += d.continues ? 0 : 1;
        }
        return count;
    }

    std::vector<Delivered> points;
};

class TrackRenderTest : public ::testing::Test {
protected:
    std::u16string base() const { return folder_.wide("track"); }

    // Level-0 indices of a level's records.
    static std::vector<std::int32_t> level_indices(const Track& track, int level)
    {
        std::vector<std::int32_t> result;
        for (std::int32_t r = 0; r < track.get_count(level); ++r) {
            LevelRecord record;
            EXPECT_TRUE(track.read_level_record(level, r, record));
            result.push_back(record.index);
        }
        return result;
    }

    // A straight line eastwards: count points step metres apart.
    static void append_line(Track& track, gps::Point from, int count, double step)
    {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(track.append(from, false));
            from = moved(from, step, 0);
        }
    }

    ScratchFolder folder_;
};

TEST_F(TrackRenderTest, NothingWithoutTwoPointsAProcessorOrAQuota)
{
    Track track(base());
    Collector collector;
    const Track::Viewport everywhere(fix(7, 46), 1e6, 0);
    EXPECT_EQ(track.render(everywhere, 500, &collector), 0);
    ASSERT_TRUE(track.append(fix(7, 46), false));
    EXPECT_EQ(track.render(everywhere, 500, &collector), 0);
    ASSERT_TRUE(track.append(fix(7.001, 46), false));
    EXPECT_EQ(track.render(everywhere, 0, &collector), 0);
    EXPECT_EQ(track.render(everywhere, 500, nullptr), 0);
    EXPECT_TRUE(collector.points.empty());
    EXPECT_EQ(track.render(everywhere, 500, &collector), 2);
}

TEST_F(TrackRenderTest, ShortTrackInsideTheAreaDeliversLevelOneAndTheNewestPoint)
{
    Track track(base());
    append_line(track, fix(7, 46), 42, 0.6);
    const std::vector<std::int32_t> level1 = level_indices(track, 1);
    ASSERT_NE(level1.back(), 41); // the newest point is not in level 1

    Collector collector;
    const std::int32_t delivered =
        track.render(Track::Viewport(fix(7, 46), 10000, 0), 500, &collector);
    std::vector<std::int32_t> expected = level1;
    expected.push_back(41);
    EXPECT_EQ(delivered, static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(collector.indices(), expected);
    EXPECT_EQ(collector.lines(), 1);
    EXPECT_FALSE(collector.points.back().continues);

    Track::Location newest;
    ASSERT_TRUE(track.get_location(41, newest));
    EXPECT_EQ(collector.points.back().location, newest);
}

TEST_F(TrackRenderTest, TrackThatLeavesTheAreaAndComesBackMakesTwoLines)
{
    Track track(base());
    const gps::Point start = fix(7, 46);
    gps::Point point = start;
    for (int i = 0; i < 300; ++i) { // 3 km east
        ASSERT_TRUE(track.append(point, false));
        point = moved(point, 10, 0);
    }
    point = moved(point, 0, 30);
    for (int i = 0; i < 300; ++i) { // and back, 30 m further north
        ASSERT_TRUE(track.append(point, false));
        point = moved(point, -10, 0);
    }
    Collector collector;
    const double radius = 150;
    ASSERT_GT(track.render(Track::Viewport(start, radius, 0), 2000, &collector), 0);
    EXPECT_EQ(collector.lines(), 2);

    // The first line runs from the start out, the second comes back to it.
    std::size_t gap = 0;
    while (gap < collector.points.size() && collector.points[gap].continues) {
        ++gap;
    }
    ASSERT_LT(gap + 1, collector.points.size());
    EXPECT_EQ(collector.points.front().location.index, 0);
    EXPECT_LT(collector.points[gap].location.index, 300);
    EXPECT_GE(collector.points[gap + 1].location.index, 300);
    EXPECT_EQ(collector.points.back().location.index, 599);

    // Every delivered point lies near the area.
    for (const Delivered& d : collector.points) {
        gps::Point here;
        ASSERT_TRUE(track.get_point(d.location.index, here));
        EXPECT_LT(std::fabs(here.longitude - start.longitude) * 111319.49 *
                      std::cos(46 * 0.0174533),
                  radius + 2 * 16.0 + 10.0);
    }
}

TEST_F(TrackRenderTest, AreaFarFromTheTrackDeliversNothing)
{
    Track track(base());
    append_line(track, fix(7, 46), 200, 5);
    Collector collector;
    EXPECT_EQ(track.render(Track::Viewport(fix(8, 47), 1000, 0), 500, &collector), 0);
    EXPECT_TRUE(collector.points.empty());
}

// A line of 1201 points 4.2 m apart: level 3 holds every fourth point (301 records), level 4
// every sixteenth (76), level 5 about every 61st.
class QuotaTest : public TrackRenderTest {
protected:
    void SetUp() override
    {
        track_ = std::make_unique<Track>(base());
        append_line(*track_, fix(7, 46), 1201, 4.2);
        ASSERT_EQ(track_->get_count(3), 301);
        ASSERT_EQ(track_->get_count(4), 76);
    }

    std::vector<std::int32_t> render(std::int32_t quota, double resolution = 0)
    {
        Collector collector;
        const std::int32_t n =
            track_->render(Track::Viewport(fix(7.03, 46), 100000, resolution), quota, &collector);
        EXPECT_EQ(n, static_cast<std::int32_t>(collector.points.size()));
        EXPECT_EQ(collector.lines(), 1);
        return collector.indices();
    }

    std::vector<std::int32_t> with_newest(std::vector<std::int32_t> indices)
    {
        if (indices.back() != 1200) {
            indices.push_back(1200);
        }
        return indices;
    }

    std::unique_ptr<Track> track_;
};

TEST_F(QuotaTest, LevelWithinTheQuotaIsDeliveredWithoutGoingFiner)
{
    // Level 3 gives 300 visible segments: more than half of 500, so no finer level is read.
    EXPECT_EQ(render(500), with_newest(level_indices(*track_, 3)));
}

TEST_F(QuotaTest, LevelOverTheQuotaFallsBackToTheCoarserSelection)
{
    // Level 5 (about 19 segments) may be refined; level 4's 75 exceed 60.
    EXPECT_EQ(render(60), with_newest(level_indices(*track_, 5)));
    // With 100, level 4 fits but is not refined further (75 is more than 50).
    EXPECT_EQ(render(100), with_newest(level_indices(*track_, 4)));
}

TEST_F(QuotaTest, ResolutionLimitsTheFinestLevel)
{
    // 20 m per pixel: levels finer than 16 m add nothing.
    EXPECT_EQ(render(100000, 20), with_newest(level_indices(*track_, 3)));
    EXPECT_EQ(render(100000), with_newest(level_indices(*track_, 2)));
}

// A loop of 1.5 km by 200 m (3.4 km) ridden a hundred times, a point every 10 m: level 7 keeps
// only the first point, so the walk starts at level 6, which grows by a few records every lap
// and has nothing coarser to fall back on. The laps lie on each other, within a pixel of the
// Pocket PC's preview at 5 km (31 m), so a few of them show the path: more would only cost
// drawing.
TEST_F(TrackRenderTest, PathRiddenAHundredTimesKeepsTheQuota)
{
    Track track(base());
    gps::Point point = fix(7, 46);
    const struct {
        double east;
        double north;
        int steps;
    } legs[] = {{10, 0, 150}, {0, 10, 20}, {-10, 0, 150}, {0, -10, 20}};
    for (int lap = 0; lap < 100; ++lap) {
        for (const auto& leg : legs) {
            for (int i = 0; i < leg.steps; ++i) {
                ASSERT_TRUE(track.append(point, false));
                point = moved(point, leg.east, leg.north);
            }
        }
    }
    const std::int32_t newest = track.get_count(0) - 1;
    ASSERT_EQ(track.get_count(7), 1);
    ASSERT_GT(track.get_count(6), 200);

    for (std::int32_t quota : {1, 2, 3, 50, 100, 199}) {
        SCOPED_TRACE(quota);
        Collector collector;
        const std::int32_t n =
            track.render(Track::Viewport(fix(7.01, 46.001), 5000, 5000.0 / 160), quota, &collector);
        EXPECT_GT(n, 0);
        EXPECT_LE(n, quota);
        const std::vector<std::int32_t> indices = collector.indices();
        EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end()));
        if (quota > 1) {
            EXPECT_EQ(indices.back(), newest);
        }
        double drawn = 0;
        for (std::size_t k = 1; k < collector.points.size(); ++k) {
            if (collector.points[k - 1].continues) {
                drawn += gps::distance(track.point_at(indices[k - 1]), track.point_at(indices[k]),
                                       false);
            }
        }
        EXPECT_LT(drawn, 3 * 3400.0);
    }
}

// One 2 km path ridden to and fro, a point every 10 m, each way within a pixel of the last,
// drawn as the Pocket PC's preview draws it: 500 points around the middle of the path, 150 m
// each way, 0.94 m a pixel. The
// coarse levels' segments of every way cross the whole area; drawn, the line would grow with
// every way. Ridden a hundred times, the path is drawn with no more line than ridden six times,
// and still from one side of the area to the other.
TEST_F(TrackRenderTest, PathRiddenToAndFroDrawsNoMoreLineThanAFewRides)
{
    const gps::Point foot = fix(7, 46);
    const gps::Point middle = moved(foot, 0, 1000);
    const auto drawn = [&](int ways, const std::string& name) {
        Track track(folder_.wide(name));
        for (int way = 0; way < ways; ++way) {
            const double beside = 0.4 * std::sin(way * 1.3);
            for (int step = 0; step < 200; ++step) {
                const double north = 10.0 * (way % 2 == 0 ? step : 200 - step);
                EXPECT_TRUE(track.append(moved(foot, beside, north), false));
            }
        }
        Collector collector;
        EXPECT_GT(track.render(Track::Viewport(middle, 150, 150.0 / 160), 500, &collector), 0);
        double length = 0;
        double south = 0;
        double north = 0;
        for (std::size_t k = 0; k < collector.points.size(); ++k) {
            const gps::Point point = track.point_at(collector.points[k].location.index);
            const double offset = (point.latitude - middle.latitude) * 110946.25761481377;
            south = std::min(south, offset);
            north = std::max(north, offset);
            if (k > 0 && collector.points[k - 1].continues) {
                length += gps::distance(track.point_at(collector.points[k - 1].location.index),
                                        point, false);
            }
        }
        EXPECT_LT(south, -140) << ways << " ways";
        EXPECT_GT(north, 140) << ways << " ways";
        return length;
    };
    const double few = drawn(6, "few");
    const double many = drawn(100, "many");
    EXPECT_GT(few, 6 * 300.0);
    EXPECT_LE(many, few) << "a hundred ways draw " << many << " m, six " << few << " m";
}

// A lift straight up and a piste 100 m east of it, 2 km each, ridden 40 times, each ride a
// metre or so beside the last, drawn as the Pocket PC's preview draws them at 1,200 m: 7.5 m a
// pixel, 500 points around the newest fix. Both paths are drawn: every point of the newest
// lift ride that the screen shows lies within a pixel of the line.
TEST_F(TrackRenderTest, TwoPathsAHundredMetresApartRiddenFortyTimesAreBothDrawn)
{
    const gps::Point foot = fix(7, 46);
    const double pixel = 1200.0 / 160;
    Track track(base());
    std::vector<std::int32_t> newest_lift;
    for (int lap = 0; lap < 40; ++lap) {
        const double beside = std::sin(lap * 1.3);
        for (int i = 0; i < 200; ++i) {
            if (lap == 39) {
                newest_lift.push_back(track.get_count(0));
            }
            ASSERT_TRUE(track.append(moved(foot, beside, 10.0 * i), false));
        }
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(track.append(moved(foot, 100 + beside, 2000 - 10.0 * i), false));
        }
    }
    const gps::Point centre = track.point_at(track.get_count(0) - 1);
    Collector collector;
    ASSERT_GT(track.render(Track::Viewport(centre, 1200, pixel), 500, &collector), 0);
    EXPECT_LE(collector.points.size(), 500u);

    struct Metres {
        double east;
        double north;
    };
    const auto metres = [&](std::int32_t index) {
        const gps::Point p = track.point_at(index);
        return Metres{(p.longitude - centre.longitude) * 111319.49079327358 *
                          std::cos(centre.latitude * 0.017453292519943295),
                      (p.latitude - centre.latitude) * 110946.25761481377};
    };
    const auto to_segment = [](Metres p, Metres a, Metres b) {
        const double dx = b.east - a.east;
        const double dy = b.north - a.north;
        const double length2 = dx * dx + dy * dy;
        const double t =
            length2 == 0 ? 0
                         : std::clamp(((p.east - a.east) * dx + (p.north - a.north) * dy) / length2,
                                      0.0, 1.0);
        return std::hypot(p.east - a.east - t * dx, p.north - a.north - t * dy);
    };
    int shown = 0;
    int off_the_line = 0;
    for (std::int32_t index : newest_lift) {
        const Metres p = metres(index);
        if (std::fabs(p.east) > 120 * pixel || std::fabs(p.north) > 160 * pixel) {
            continue;
        }
        ++shown;
        double nearest = 1e9;
        for (std::size_t k = 1; k < collector.points.size(); ++k) {
            if (collector.points[k - 1].continues) {
                nearest =
                    std::min(nearest, to_segment(p, metres(collector.points[k - 1].location.index),
                                                 metres(collector.points[k].location.index)));
            }
        }
        if (nearest > pixel) {
            ++off_the_line;
        }
    }
    EXPECT_GT(shown, 100);
    EXPECT_EQ(off_the_line, 0) << "of " << shown << " points of the newest lift ride";
}

// The preview is rebuilt at every fix: once the track's levels were read, a render after a fix
// reads from the files only the records the fix added, which the levels still hold in memory
// before they are written, however long the track.
TEST_F(TrackRenderTest, ARenderAfterAFixReadsOnlyWhatTheFixAdded)
{
    Track track(base());
    gps::Point point = fix(7, 46);
    for (int way = 0; way < 40; ++way) {
        for (int step = 0; step < 400; ++step) {
            ASSERT_TRUE(track.append(point, false));
            point = moved(point, std::sin(way * 1.3) * 0.1, way % 2 == 0 ? 5 : -5);
        }
    }
    ASSERT_TRUE(track.flush());
    const auto render = [&] {
        Collector collector;
        track.render(Track::Viewport(point, 1200, 7.5), 500, &collector);
        EXPECT_GT(collector.points.size(), 1u);
    };
    render();
    for (int fix_count = 0; fix_count < 20; ++fix_count) {
        point = moved(point, 0, 5);
        ASSERT_TRUE(track.append(point, false));
        const std::optional<std::uint64_t> reads = test_support::read_calls(render);
        if (reads) {
            EXPECT_LE(*reads, 1u) << fix_count;
        }
    }
}

// The track keeps the level records it read between renders and reads only what was added
// since: whatever happened to the track in between, a render draws what the same files opened
// afresh draw.
TEST_F(TrackRenderTest, ARenderAfterTheTrackChangedDrawsWhatTheFilesReadAfreshDraw)
{
    const gps::Point foot = fix(7, 46);
    const auto ride = [&](Track& track, int ways, double east) {
        for (int way = 0; way < ways; ++way) {
            for (int step = 0; step < 300; ++step) {
                const double north = 5.0 * (way % 2 == 0 ? step : 300 - step);
                ASSERT_TRUE(track.append(moved(foot, east + std::sin(way * 1.3), north), false));
            }
        }
    };
    const auto drawn = [&](Track& track) {
        Collector collector;
        const gps::Point centre = track.point_at(track.get_count(0) - 1);
        track.render(Track::Viewport(centre, 800, 5), 500, &collector);
        std::vector<std::int32_t> indices = collector.indices();
        for (const Delivered& d : collector.points) {
            indices.push_back(d.location.longitude);
            indices.push_back(d.location.latitude);
            indices.push_back(d.continues ? 1 : 0);
        }
        return indices;
    };
    const struct {
        const char* change;
        std::function<void(Track&)> apply;
    } cases[] = {
        {"a few more fixes", [&](Track& track) { ride(track, 1, 0); }},
        {"a single fix",
         [&](Track& track) { ASSERT_TRUE(track.append(moved(foot, 0.5, 3), false)); }},
        {"the track emptied and ridden elsewhere",
         [&](Track& track) {
             ASSERT_TRUE(track.clear());
             ride(track, 7, 300);
         }},
        {"the track emptied and ridden as long elsewhere",
         [&](Track& track) {
             ASSERT_TRUE(track.clear());
             ride(track, 12, 40);
         }},
        {"a level rewritten from level 0",
         [&](Track& track) {
             LevelRecord stray{1, 2, 3, 4};
             ASSERT_TRUE(track.write_level_record(3, stray));
             drawn(track);
             ASSERT_TRUE(track.rebuild_levels());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const std::u16string name = folder_.wide(std::string("kept-") + c.change);
        std::vector<std::int32_t> kept;
        {
            Track track(name);
            ride(track, 12, 0);
            ASSERT_FALSE(drawn(track).empty());
            c.apply(track);
            kept = drawn(track);
            ASSERT_TRUE(track.flush());
        }
        Track afresh(name);
        EXPECT_EQ(kept, drawn(afresh));
    }
}

// The preview follows the newest fix: along a path ridden to and fro, each way on the last, or
// drifting east way by way or every fourth way, across the latitude where the renderer's measure of
// a longitude's metres steps (46.2149 degrees), each view drawn at a fix (wide or narrow, its quota
// crowded by the laps or not) is what a renderer that sorts every repeat afresh draws, and what the
// same files opened afresh draw.
TEST_F(TrackRenderTest, APreviewFollowingTheFixesDrawsWhatTheFilesReadAfreshDraw)
{
    const gps::Point foot = fix(7, 46.205);
    const auto drawn = [](Track& track, double radius, std::int32_t quota,
                          gps::TrackRenderer* renderer = nullptr) {
        Collector collector;
        const Track::Viewport viewport(track.point_at(track.get_count(0) - 1), radius,
                                       radius / 160);
        if (renderer != nullptr) {
            renderer->render(viewport, quota, &collector);
        } else {
            track.render(viewport, quota, &collector);
        }
        std::vector<std::int64_t> seen;
        for (const Delivered& d : collector.points) {
            seen.insert(seen.end(), {d.location.index, d.location.longitude, d.location.latitude,
                                     d.continues ? 1 : 0});
        }
        return seen;
    };
    const struct {
        double radius;
        std::int32_t quota;
    } views[] = {{1200, 500}, {1200, 40}, {1200, 12}, {150, 500}, {150, 40}, {150, 6}};
    const struct {
        double metres;
        int ways;
    } drifts[] = {{0, 1}, {70, 1}, {70, 4}};
    for (const auto& drift : drifts) {
        for (const auto& view : views) {
            SCOPED_TRACE(testing::Message()
                         << "drift " << drift.metres << " m every " << drift.ways
                         << " ways, radius " << view.radius << ", quota " << view.quota);
            const std::u16string name = folder_.wide(
                "drift" + std::to_string(drift.metres) + "-" + std::to_string(drift.ways) + "-" +
                std::to_string(view.quota) + "-" + std::to_string(view.radius));
            Track track(name);
            fundo::SharedBuffer cache;
            gps::TrackRenderer sorting_afresh(track, cache, gps::TrackRenderer::Sorting::afresh);
            int fixes = 0;
            for (int way = 0; way < 16; ++way) {
                for (int step = 0; step < 300; ++step, ++fixes) {
                    const double north = 10.0 * (way % 2 == 0 ? step : 300 - step);
                    const double east = drift.metres * (way / drift.ways) +
                                        40.0 * std::sin(north / 300.0) + 0.5 * std::sin(way * 1.3);
                    ASSERT_TRUE(track.append(moved(foot, east, north), false));
                    if (fixes % 3 != 0) {
                        continue;
                    }
                    const std::vector<std::int64_t> kept = drawn(track, view.radius, view.quota);
                    ASSERT_EQ(kept, drawn(track, view.radius, view.quota, &sorting_afresh))
                        << "fix " << fixes;
                    if (fixes % 97 == 0) {
                        ASSERT_TRUE(track.flush());
                        Track afresh(name);
                        ASSERT_EQ(kept, drawn(afresh, view.radius, view.quota)) << "fix " << fixes;
                    }
                }
            }
            EXPECT_GT(track.get_count(6), 30);
        }
    }
}

TEST_F(TrackRenderTest, AnEmptyLevelOrOneLongerThanLevelZeroRendersNothing)
{
    {
        Track track(base());
        append_line(track, fix(7, 46), 50, 3);
    }
    const std::string level6 = folder_.read("track.6");
    const std::string level2 = folder_.read("track.2");
    folder_.write("track.6", "");
    Collector collector;
    {
        Track track(base());
        EXPECT_EQ(track.render(Track::Viewport(fix(7, 46), 1e5, 0), 500, &collector), 0);
    }
    folder_.write("track.6", level6);
    folder_.write("track.2", level2 + level2 + level2 + level2);
    {
        Track track(base());
        ASSERT_GT(track.get_count(2), track.get_count(0));
        EXPECT_EQ(track.render(Track::Viewport(fix(7, 46), 1e5, 0), 500, &collector), 0);
    }
    folder_.write("track.2", level2);
    Track track(base());
    EXPECT_GT(track.render(Track::Viewport(fix(7, 46), 1e5, 0), 500, &collector), 0);
}

TEST_F(TrackRenderTest, AcrossTheDateLine)
{
    Track track(base());
    gps::Point point = fix(179.99, -16.5);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(track.append(point, false));
        point = moved(point, 10, 0);
        if (point.longitude >= 180.0) {
            point.longitude -= 360.0;
        }
    }
    Collector collector;
    const std::int32_t n =
        track.render(Track::Viewport(fix(-180.0, -16.5), 500, 0), 2000, &collector);
    ASSERT_GT(n, 0);
    EXPECT_EQ(collector.lines(), 1);
    bool east = false;
    bool west = false;
    for (const Delivered& d : collector.points) {
        east = east || d.location.longitude > 0;
        west = west || d.location.longitude < 0;
    }
    EXPECT_TRUE(east);
    EXPECT_TRUE(west);
}

TEST_F(TrackRenderTest, WithoutAreaEverySegmentIsKept)
{
    Track track(base());
    append_line(track, fix(7, 46), 100, 20);
    Track::Viewport viewport(fix(100, 10), 10, 0);
    viewport.area = false;
    Collector collector;
    EXPECT_GT(track.render(viewport, 2000, &collector), 0);
    EXPECT_EQ(collector.indices().front(), 0);
    EXPECT_EQ(collector.indices().back(), 99);
}

TEST_F(TrackRenderTest, TrackReaderReadsEveryPointInBlocks)
{
    Track track(base());
    gps::Point point = fix(7, 46, 1000);
    for (int i = 0; i < 2500; ++i) {
        point = moved(point, 1.0 + (i % 7), 0.5);
        point.altitude += 0.25;
        point.speed = i % 13;
        ASSERT_TRUE(track.append(point, false));
    }
    gps::TrackReader reader(track, 1024);
    gps::Point read;
    for (std::int32_t i = 0; i < 2500; ++i) {
        ASSERT_TRUE(reader.read_point(i, read));
        gps::Point direct;
        ASSERT_TRUE(track.get_point(i, direct));
        ASSERT_EQ(TrackPointRecord::from_point(read), TrackPointRecord::from_point(direct));
    }
    // Backwards and at random work too, only slower.
    ASSERT_TRUE(reader.read_point(3, read));
    EXPECT_NEAR(read.speed, 3, 1e-9);
    gps::Point untouched = fix(1, 1, 1);
    EXPECT_FALSE(reader.read_point(2500, untouched));
    EXPECT_FALSE(reader.read_point(-1, untouched));
    EXPECT_EQ(untouched.longitude, 1);

    // The stream side: whole records through read and skip.
    ASSERT_TRUE(reader.read_point(10, read));
    EXPECT_EQ(reader.skip(32 * 5000), 32 * (1024 - 8)); // the block starts at point 3
    std::uint8_t byte = 0;
    EXPECT_EQ(reader.read(&byte, 1), 0);
}

// The renderer asks for a record at a time where a selection's stretches are short, as they are
// along a path ridden over and over: a refill still reads a page of records ahead.
TEST_F(TrackRenderTest, LevelReaderReadsAPageOfRecordsAtATime)
{
    Track track(base());
    append_line(track, fix(7, 46), 3000, 5);
    track.flush();
    ASSERT_EQ(track.get_count(1), 3000);
    fundo::SharedBuffer cache;
    gps::LevelReader reader(track, cache, gps::LevelReader::kCacheBytes);
    std::vector<std::int32_t> indices;
    const std::optional<std::uint64_t> reads = test_support::read_calls([&] {
        for (std::int32_t r = 0; r < 3000; ++r) {
            LevelRecord record;
            ASSERT_TRUE(reader.read(1, r, r, record));
            indices.push_back(record.index);
        }
    });
    EXPECT_EQ(indices, level_indices(track, 1));
    if (reads) {
        EXPECT_LE(*reads, 3000u / 256 + 2);
    }
}

// Files a crash, a bad card or a hostile archive could leave: nothing may crash, hang or read
// outside the files; check_levels refuses them and the rebuild repairs them.
TEST_F(TrackRenderTest, HostileLevelFilesNeverCrashAReader)
{
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        const int points = static_cast<int>(random() % 300);
        std::string level0;
        gps::Point point = fix(7, 46);
        for (int i = 0; i < points; ++i) {
            std::uint8_t bytes[32];
            TrackPointRecord::from_point(point).encode(bytes);
            level0.append(reinterpret_cast<char*>(bytes), 32);
            point = moved(point, static_cast<double>(random() % 400),
                          static_cast<double>(random() % 400) - 200);
        }
        if (round % 5 == 0) {
            level0 += std::string(random() % 31, '\x7f'); // torn
        }
        folder_.write("track.0", level0);
        for (int n = 1; n < Track::kLevels; ++n) {
            std::string level;
            const int records = static_cast<int>(random() % (round % 3 == 0 ? 600 : 40));
            for (int r = 0; r < records; ++r) {
                LevelRecord record;
                switch (random() % 4) {
                case 0: // random bytes
                    record = LevelRecord{
                        static_cast<std::int32_t>(random()), static_cast<std::int32_t>(random()),
                        static_cast<std::int32_t>(random()), static_cast<std::int32_t>(random())};
                    break;
                case 1: // huge or negative indices
                    record = LevelRecord{0, 0, (random() % 2) ? INT32_MAX : INT32_MIN,
                                         (random() % 2) ? INT32_MAX - 1 : -1};
                    break;
                default: // plausible, but not necessarily in order
                    record = LevelRecord{gps::longitude_to_stored(7.0 + (random() % 100) * 1e-4),
                                         gps::latitude_to_stored(46.0 + (random() % 100) * 1e-4),
                                         static_cast<std::int32_t>(random() % (points + 2)),
                                         static_cast<std::int32_t>(random() % (records + 2))};
                    break;
                }
                std::uint8_t bytes[16];
                record.encode(bytes);
                level.append(reinterpret_cast<char*>(bytes), 16);
            }
            folder_.write("track." + std::to_string(n), level);
        }

        Track track(base());
        Collector collector;
        for (std::int32_t quota : {1, 7, 500, 2000}) {
            const std::int32_t n =
                track.render(Track::Viewport(fix(7.01, 46.01), 3000, 0), quota, &collector);
            EXPECT_GE(n, 0);
        }
        for (const Delivered& d : collector.points) {
            ASSERT_GE(d.location.index, 0);
            ASSERT_LT(d.location.index, track.get_count(0));
        }
        gps::Point centre;
        double radius = 0;
        track.dimension(0, track.get_count(0), 50, centre, radius);
        track.dimension(points / 3, points, 2000, centre, radius);
        if (!track.check_levels()) {
            ASSERT_TRUE(track.rebuild_levels());
            ASSERT_TRUE(track.check_levels());
        }
        ASSERT_TRUE(track.append(point, false));
        EXPECT_TRUE(track.check_levels());
    }
}

} // namespace
