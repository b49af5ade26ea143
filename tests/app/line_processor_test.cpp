// The line processor: stored and geographic points projected onto the track control's screen
// list, the render sink, and the helpers the track views sort and style the list with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/track_view/line_processor.h"
#include "gps/geo/simple_transformation.h"
#include "gps/track/stored_coordinates.h"
#include "gps/track/track.h"
#include "tests/support/scratch_folder.h"

namespace {

// A transformation that refuses every point east of 100 degrees, to play a projection that
// fails, and otherwise passes longitude and latitude through as x and y.
class RefusingTransformation : public gps::Transformation {
public:
    // A point east of 100 degrees is refused without touching `x` and `y`; every other point
    // passes through unchanged, so screen values equal degrees. The other overrides refuse or do
    // nothing.
    bool to_screen(double longitude, double latitude, double& x, double& y) const override
    {
        if (longitude > 100.0)
            return false;
        x = longitude;
        y = latitude;
        return true;
    }
    bool to_geo(double, double, double&, double&) const override { return false; }
    void set_scale(double) override {}
    bool set_centre(double, double) override { return false; }
    void set_rotation(double) override {}
    bool pan(double, double) override { return false; }
    void rotate(double) override {}
};

// The coordinates are the track's stored integers, not degrees.
gps::Track::Location location(std::int32_t longitude, std::int32_t latitude, std::int32_t index)
{
    return gps::Track::Location{longitude, latitude, index};
}

TEST(LineProcessorTest, StoredIntegersBecomeDegreesBeforeTheProjection)
{
    const RefusingTransformation identity;
    ScreenPointList points;
    LineProcessor processor(points, identity);
    // 2^30 stored units give 90 degrees, so one degree is 2^30 / 90, about 11930464.7 units, and
    // -(2^29) gives -45 degrees.
    processor.process(location(1 << 30, -(1 << 29), 7), true);
    // The smallest int32 is -2^31, which gives -180 degrees, so the whole range maps to degrees
    // without overflow.
    processor.process(location(std::numeric_limits<std::int32_t>::min(), 0, 8), false);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].x, 90.0);
    EXPECT_DOUBLE_EQ(points[0].y, -45.0);
    EXPECT_EQ(points[0].index, 7);
    // `process` copies the joined flag it is given and leaves the style at its default.
    EXPECT_TRUE(points[0].joined);
    EXPECT_EQ(points[0].style, PointStyle{});
    EXPECT_DOUBLE_EQ(points[1].x, -180.0);
    EXPECT_FALSE(points[1].joined);
}

TEST(LineProcessorTest, ProjectionGoesThroughTheOwnersTransformationWithTheGivenStyle)
{
    gps::SimpleTransformation transformation;
    // The transformation is centred on the point (7, 46). The fix one degree north projects to
    // 111111.111 / 10, about 11111.111, on y, with x at 0 on the same longitude.
    transformation.set_scale(10.0);
    transformation.set_centre(7.0, 46.0);
    ScreenPointList points;
    LineProcessor processor(points, transformation);
    gps::Point fix;
    fix.longitude = 7.0;
    fix.latitude = 47.0;
    // `add_point` keeps the index and the style it is given; `pointer_style` yields a default
    // style with only `pointer` set.
    EXPECT_TRUE(processor.add_point(42, fix, false, pointer_style()));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].x, 0.0, 1e-9);
    EXPECT_NEAR(points[0].y, 11111.111, 1e-3);
    EXPECT_EQ(points[0].index, 42);
    PointStyle pointer;
    pointer.pointer = true;
    EXPECT_EQ(points[0].style, pointer);
}

TEST(LineProcessorTest, RefusedProjectionLeavesTheListAsItWas)
{
    const RefusingTransformation transformation;
    // The list starts with one default point, so the refused calls are seen to leave existing
    // entries as well as adding none.
    ScreenPointList points(1);
    LineProcessor processor(points, transformation);
    gps::Point east;
    east.longitude = 120.0;
    EXPECT_FALSE(processor.add_point(1, east, true, PointStyle{}));
    // A longitude of 120 degrees is turned into stored units first, so each path reaches the
    // refusing projection.
    EXPECT_FALSE(processor.project_point(location(gps::longitude_to_stored(120.0), 0, 2), true,
                                         PointStyle{}));
    processor.process(location(gps::longitude_to_stored(120.0), 0, 3), true);
    EXPECT_EQ(points.size(), 1u);
}

class LineProcessorTrackTest : public testing::Test {
protected:
    LineProcessorTrackTest()
    {
        // Twenty fixes going north by 0.0001 degree each along one longitude; at scale 1, centred
        // on the first fix, each fix lies about 11.1 screen units above the one before.
        for (int i = 0; i < 20; ++i) {
            gps::Point fix;
            fix.latitude = 46.0 + i * 0.0001;
            fix.longitude = 7.0;
            fix.altitude = 500.0;
            track_.append(fix, false);
        }
        transformation_.set_scale(1.0);
        transformation_.set_centre(7.0, 46.0);
    }

    // Members are made in declaration order: the folder exists before the track opens its file in
    // it, and the processor gets the list and the transformation only after both are made.
    test_support::ScratchFolder folder_;
    gps::Track track_{folder_.wide("track")};
    gps::SimpleTransformation transformation_;
    ScreenPointList points_;
    LineProcessor processor_{points_, transformation_};
};

TEST_F(LineProcessorTrackTest, TrackPointsAreReadOnlyInsideLevelZero)
{
    EXPECT_TRUE(processor_.add_track_point(19, &track_, true, PointStyle{}));
    ASSERT_EQ(points_.size(), 1u);
    EXPECT_EQ(points_[0].index, 19);
    // The index is read from the track: fix 19 lies 19 * 0.0001 degree north, about 211.1 screen
    // units.
    EXPECT_NEAR(points_[0].y, 19 * 0.0001 * 111111.111, 0.01);
    // `has_point` answers only for indices added to the list, not for any index the track holds.
    EXPECT_TRUE(processor_.has_point(19));
    EXPECT_FALSE(processor_.has_point(18));
    // Index 20 is past the last fix, -1 is before the first, and a null track has no points; all
    // three are refused and add nothing.
    EXPECT_FALSE(processor_.add_track_point(20, &track_, true, PointStyle{}));
    EXPECT_FALSE(processor_.add_track_point(-1, &track_, true, PointStyle{}));
    EXPECT_FALSE(processor_.add_track_point(0, nullptr, true, PointStyle{}));
    EXPECT_EQ(points_.size(), 1u);
    // A point added after the first question is found too, a refused one is not.
    EXPECT_TRUE(processor_.add_track_point(18, &track_, true, PointStyle{}));
    EXPECT_TRUE(processor_.has_point(18));
    EXPECT_FALSE(processor_.has_point(20));
}

TEST_F(LineProcessorTrackTest, RenderFillsTheListAsOneLine)
{
    gps::Point centre;
    centre.latitude = 46.0;
    centre.longitude = 7.0;
    // The viewport is centred on the first fix; the returned count must equal the entries the
    // processor added.
    const std::int32_t delivered =
        track_.render(gps::Track::Viewport(centre, 5000.0, 0.0), 500, &processor_);
    ASSERT_GT(delivered, 1);
    ASSERT_EQ(points_.size(), static_cast<std::size_t>(delivered));
    EXPECT_EQ(points_.front().index, 0);
    EXPECT_EQ(points_.back().index, 19);
    // The last point has no next point, so it is the only one not joined.
    EXPECT_FALSE(points_.back().joined);
    for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
        EXPECT_TRUE(points_[i].joined) << i;
        // y rises along the list because the fixes go north in index order.
        EXPECT_LT(points_[i].y, points_[i + 1].y) << i;
        EXPECT_NEAR(points_[i].x, 0.0, 0.01) << i;
    }
}

TEST(ScreenPointLessTest, OrdersByIndexThenUnjoinedBeforeJoined)
{
    ScreenPointList points(4);
    points[0] = {1.0, 0.0, 5, true, {}};
    points[1] = {2.0, 0.0, 5, false, {}};
    points[2] = {3.0, 0.0, 2, true, {}};
    points[3] = {4.0, 0.0, 5, true, {}};
    // `screen_point_less` orders by index and, on equal index, puts an unjoined point before a
    // joined one; `stable_sort` keeps equal points in their old order. At index 5, x 2.0 is
    // unjoined and comes first, then 1.0 and 4.0 as they stood, all after the point of index 2.
    std::stable_sort(points.begin(), points.end(), screen_point_less);
    std::vector<double> order;
    for (const ScreenPoint& point : points)
        order.push_back(point.x);
    EXPECT_EQ(order, (std::vector<double>{3.0, 2.0, 1.0, 4.0}));
    // The order is strict: no point is less than itself.
    EXPECT_FALSE(screen_point_less(points[2], points[2]));
}

struct LineBreakCase {
    const char* name;
    std::vector<std::int32_t> breaks;
    // A break at index b cuts the step from p to q when p < b <= q by clearing p's flag. So 5 cuts
    // 0 to 10, 20 cuts 10 to 20, while 0 and 21 cut nothing; the last point's flag never changes.
    std::vector<bool> joined; // of the points of indices 0, 10, 20, each joined before
};

class LineBreakTest : public testing::TestWithParam<LineBreakCase> {};

TEST_P(LineBreakTest, NoSegmentStepsOverABreakOfTheTrack)
{
    // Three points of indices 0, 10 and 20, all joined, so each expected flag shows just the cuts.
    ScreenPointList points(3);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].index = static_cast<std::int32_t>(i * 10);
        points[i].joined = true;
    }
    cut_line_breaks(GetParam().breaks, points);
    std::vector<bool> joined;
    for (const ScreenPoint& point : points)
        joined.push_back(point.joined);
    EXPECT_EQ(joined, GetParam().joined);
}

// The test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreakTest,
    testing::Values(LineBreakCase{"None", {}, {true, true, true}},
                    LineBreakCase{"BetweenPoints", {5}, {false, true, true}},
                    LineBreakCase{"OnAPoint", {20}, {true, false, true}},
                    LineBreakCase{"OnTheFirstPoint", {0}, {true, true, true}},
                    LineBreakCase{"AfterTheLastPoint", {21}, {true, true, true}},
                    LineBreakCase{"TwoBeforeOnePoint", {11, 15}, {true, false, true}},
                    LineBreakCase{"SeveralGaps", {0, 12}, {true, false, true}},
                    LineBreakCase{"EveryStep", {3, 10, 19}, {false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
