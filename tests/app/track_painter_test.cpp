// The track drawing: known point lists painted into the off-screen surface and read back pixel
// by pixel (colours as 0xAARRGGBB, the surface's bytes blue, green, red, alpha).

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/track/mark.h"
#include "app/track_view/track_painter.h"
#include "tests/support/scratch_folder.h"
#include "tests/ui/support/picture_files.h"

namespace {

// The painter's surface is this size, and a ScreenPoint's x and y are offsets from the control's
// centre, so point(0, 0) lands on pixel (50, 40) whenever the control passed to paint() has this
// size too.
constexpr vestro::Size size{100, 80}; // centre (50, 40)
// With the default look the surface starts out as 0x00000000, so every pixel still equal to this
// was left unpainted.
constexpr std::uint32_t background = 0x00000000u;
// This is what colours_[0] paints. Its fourth component is 0, yet segments come out with alpha
// 0xFF.
constexpr std::uint32_t red = 0xFFFF0000u;
constexpr std::uint32_t blue = 0xFF0000FFu;

// A joined point draws a segment to the next point in the list, and the style of that segment
// comes from the points themselves.
ScreenPoint point(double x, double y, bool joined, PointStyle style = {})
{
    return ScreenPoint{x, y, 0, joined, style};
}

PointStyle coloured(std::int32_t colour)
{
    PointStyle style;
    style.colour = colour;
    return style;
}

class TrackPainterTest : public testing::Test {
protected:
    // Every segment in the fixture is a band reaching 3 pixels to each side of its line, unless a
    // test changes this width.
    TrackPainterTest() { look_.width_small = 3; }

    void paint(vestro::Size control = size)
    {
        // Each paint gets a fresh stopwatch.
        Stopwatch stopwatch;
        painter_.paint(points_, colours_, look_, control, stopwatch);
    }
    std::uint32_t at(int x, int y) { return painter_.surface().row(y)[x]; }
    // Pixels that are not the background.
    int drawn()
    {
        int count = 0;
        // The count covers the fixture's 100 x 80 surface, whatever control size was passed to
        // paint().
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                count += at(x, y) != background;
        return count;
    }

    // The surface stays 100 x 80 even when paint() is given a larger or smaller control, so
    // anything outside it is clipped.
    TrackPainter painter_{size};
    ScreenPointList points_;
    // Entries are red, green, blue, alpha: colour index 0 is red and index 1 is blue.
    std::vector<vestro::Color> colours_{{255, 0, 0, 0}, {0, 0, 255, 0}};
    TrackLook look_;
};

TEST_F(TrackPainterTest, WithoutPointsOnlyTheBackgroundShows)
{
    // With these components the expected pixel packs alpha 40 = 0x28, then red 10, green 20 and
    // blue 30, so 0x280A141E. The background keeps its own alpha. The check samples every seventh
    // pixel in each direction.
    look_.background = {10, 20, 30, 40};
    paint();
    for (int y = 0; y < size.y; y += 7)
        for (int x = 0; x < size.x; x += 7)
            ASSERT_EQ(at(x, y), 0x280A141Eu) << x << "," << y;
}

TEST_F(TrackPainterTest, SegmentIsABandOfTheWidthWithPointedEnds)
{
    // The line runs from pixel x 30 to 70 along row 40. The band covers rows 37 to 42 and leaves
    // 36 and 43 untouched.
    points_ = {point(-20, 0, true), point(20, 0, false)};
    paint();
    EXPECT_EQ(at(50, 40), red);
    EXPECT_EQ(at(50, 37), red);
    EXPECT_EQ(at(50, 42), red);
    EXPECT_EQ(at(50, 36), background);
    EXPECT_EQ(at(50, 43), background);
    // The ends reach the width beyond the end points, narrowing to a point.
    EXPECT_EQ(at(70, 40), red);
    // Near the tip the band is only partly covered, so the pixel is blended but not full red.
    EXPECT_NE(at(72, 40), background);
    EXPECT_NE(at(72, 40), red);
    EXPECT_EQ(at(71, 37), background);
    EXPECT_EQ(at(74, 40), background);
    EXPECT_EQ(at(26, 40), background);
}

TEST_F(TrackPainterTest, UpIsUpAndTheBigWidthIsUsedWhenChosen)
{
    // The first point's style.width of 1 picks width_big for its segment. Points without it keep
    // width_small.
    look_.width_big = 6;
    PointStyle big;
    big.width = 1;
    points_ = {point(0, 0, true, big), point(0, 30, false)};
    paint();
    EXPECT_EQ(at(50, 20), red); // 20 above the centre
    EXPECT_EQ(at(45, 20), red); // within 6 of the line
    EXPECT_EQ(at(56, 20), background);
    // Positive y goes up: y 30 is row 40 - 30 = 10, and row 60 is 20 below the centre, where the
    // segment never goes.
    EXPECT_EQ(at(50, 60), background);
}

// dot says whether the list is expected to paint a diamond or nothing at all.
struct DotCase {
    const char* name;
    ScreenPointList points;
    bool dot;
};

class TrackPainterDotTest : public TrackPainterTest, public testing::WithParamInterface<DotCase> {};

TEST_P(TrackPainterDotTest, ALoneJoinedPointOrTwoEqualPointsMakeADiamond)
{
    points_ = GetParam().points;
    look_.width_small = 4;
    paint();
    if (!GetParam().dot) {
        EXPECT_EQ(drawn(), 0);
        return;
    }
    EXPECT_EQ(at(50, 40), red);
    EXPECT_EQ(at(51, 38), red);        // |dx| + |dy| well inside 4
    EXPECT_EQ(at(53, 43), background); // corner of the square, outside the diamond
    EXPECT_EQ(at(46, 36), background);
    EXPECT_EQ(at(55, 40), background);
    // A diamond of radius 4 covers roughly 2 * 4 * 4 = 32 pixels. The bounds allow for how its
    // edges round to pixels.
    EXPECT_GT(drawn(), 16);
    EXPECT_LT(drawn(), 48);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackPainterDotTest,
    testing::Values(DotCase{"LoneJoinedPoint", {point(0, 0, true)}, true},
                    DotCase{"LonePointNotJoined", {point(0, 0, false)}, false},
                    DotCase{"TwoEqualPoints", {point(0, 0, true), point(0, 0, false)}, true},
                    DotCase{"NothingJoined", {point(0, 0, false), point(10, 0, false)}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColourCase {
    const char* name;
    std::int32_t colour;
    std::uint32_t shown;
};

class TrackPainterColourTest : public TrackPainterTest,
                               public testing::WithParamInterface<ColourCase> {};

TEST_P(TrackPainterColourTest, ColourIndexWrapsOverTheList)
{
    // Thirteen entries whose red is 0, 10, ..., 120 show which entry an index picks.
    colours_.clear();
    for (std::uint8_t i = 0; i < 13; ++i)
        colours_.push_back({static_cast<std::uint8_t>(i * 10), 0, 0, 0});
    points_ = {point(-10, 0, true, coloured(GetParam().colour)), point(10, 0, false)};
    paint();
    EXPECT_EQ(at(50, 40), GetParam().shown);
}

// Indices wrap modulo the list size: 14 % 13 = 1 gives red 10 (0x0A), 26 % 13 = 0 gives red 0, and
// 12 gives red 120 (0x78). All are painted opaque.
INSTANTIATE_TEST_SUITE_P(Cases, TrackPainterColourTest,
                         testing::Values(ColourCase{"First", 0, 0xFF000000u},
                                         ColourCase{"Last", 12, 0xFF780000u},
                                         ColourCase{"FourteenIsEntryOne", 14, 0xFF0A0000u},
                                         ColourCase{"TwentySixIsEntryZero", 26, 0xFF000000u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackPainterTest, WithoutColoursSegmentsAreBlack)
{
    look_.background = {255, 255, 255, 255};
    colours_.clear();
    // With an empty list, index 3 has no entry to refer to. The opaque white background shows that
    // the segment really paints black rather than leaving a gap.
    points_ = {point(-10, 0, true, coloured(3)), point(10, 0, false)};
    paint();
    EXPECT_EQ(at(50, 40), 0xFF000000u);
}

TEST_F(TrackPainterTest, TheEndPointsTranslucentFlagMakesItsSegmentFaint)
{
    PointStyle faint;
    faint.translucent = true;
    // The segments run (-30,0)->(0,0), ending at a faint point, then (0,0)->(30,0), ending at a
    // plain one, then (30,0)->(30,30), ending at a faint one. The last point is not joined, so no
    // segment starts there.
    points_ = {point(-30, 0, true), point(0, 0, true, faint), point(30, 0, true),
               point(30, 30, false, faint)};
    paint();
    EXPECT_EQ(at(35, 40), 0x3F3F0000u); // into the faint point: red at alpha 63 over black
    EXPECT_EQ(at(65, 40), red);         // out of it
    EXPECT_EQ(at(80, 25), 0x3F3F0000u); // the last segment takes the last point's flag
}

TEST_F(TrackPainterTest, OverlappingSegmentsBlendInDrawingOrderAndEachOnlyOnce)
{
    PointStyle faint;
    faint.translucent = true;
    // Two faint segments over each other: where both lie the colour is blended twice, where
    // one lies once; a segment never blends twice over itself.
    points_ = {point(-30, 0, true), point(10, 0, true, faint), point(-10, 0, false, faint)};
    paint();
    EXPECT_EQ(at(25, 40), 0x3F3F0000u);
    // At column 45 both faint segments lie, and the red rises above the single blend's 0x3F.
    EXPECT_GT(at(45, 40) & 0xFF0000u, 0x3F0000u);
}

struct OnTopCase {
    const char* name;
    bool vertical_on_top;
    std::uint32_t centre;
};

class TrackPainterOnTopTest : public TrackPainterTest,
                              public testing::WithParamInterface<OnTopCase> {};

TEST_P(TrackPainterOnTopTest, OnTopSegmentsAreDrawnAfterAllOthers)
{
    // The vertical blue segment is listed first and crosses the red horizontal one at the centre.
    PointStyle vertical = coloured(1);
    vertical.on_top = GetParam().vertical_on_top;
    points_ = {point(0, -20, true, vertical), point(0, 20, false), point(-20, 0, true),
               point(20, 0, false)};
    paint();
    // Without on_top the later red segment covers the crossing. With it the blue one is drawn
    // after all others.
    EXPECT_EQ(at(50, 40), GetParam().centre);
    EXPECT_EQ(at(50, 25), blue);
    EXPECT_EQ(at(35, 40), red);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackPainterOnTopTest,
                         testing::Values(OnTopCase{"InListOrder", false, red},
                                         OnTopCase{"OnTopLast", true, blue}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClampCase {
    double x, y;
    double clamped_x, clamped_y;
};

TEST(ClampToSquareTest, PointsOutsideArePulledAlongTheirRayOntoTheSquare)
{
    // A point outside is scaled towards the origin until its larger coordinate is ±4096: (10000,
    // 2000) * 0.4096 = (4096, 819.2). Points inside or on the square, and the origin, stay as they
    // are.
    const ClampCase cases[] = {
        {10000, 2000, 4096, 819.2},         {-10000, -2000, -4096, -819.2},
        {2000, -10000, 819.2, -4096},       {100, -50, 100, -50},
        {4095.5, -4095.5, 4095.5, -4095.5}, {4096, 0, 4096, 0},
        {-5000, 5000, -4096, 4096},         {0, 0, 0, 0},
    };
    for (const ClampCase& c : cases) {
        double x = c.x;
        double y = c.y;
        clamp_to_square(x, y, 4096);
        EXPECT_NEAR(x, c.clamped_x, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.clamped_y, 1e-9) << c.x << "," << c.y;
    }
}

TEST_F(TrackPainterTest, FarPointsAreDrawnTowardsTheirPulledPlaceAndBadOnesNotAtAll)
{
    // The segment to (1e9, 0) is drawn towards its pulled place (4096, 0) and so reaches the right
    // edge. Both segments that touch the NaN point are skipped, which leaves the column above the
    // centre empty.
    points_ = {point(0, 0, true), point(1e9, 0, true), point(NAN, 0, true), point(0, 1e9, false)};
    paint();
    EXPECT_EQ(at(99, 40), red);       // towards the far point on the right
    EXPECT_EQ(at(50, 0), background); // no segment touches a point that is not a number
}

TEST_F(TrackPainterTest, ACentreFollowsTheControlsSizeAndTheSurfaceClips)
{
    points_ = {point(0, 0, true)};
    // A lone joined point makes a diamond at this control's centre (30, 20), not at the surface's.
    paint({60, 40});
    EXPECT_EQ(at(30, 20), red);
    EXPECT_EQ(at(50, 40), background);
    paint({300, 200}); // centre (150, 100) lies outside the 100 x 80 surface
    EXPECT_EQ(drawn(), 0);
}

// A skin is outside input: a width of millions of pixels draws the widest band, and a control of
// any size keeps the rasteriser's numbers inside the int range.
TEST_F(TrackPainterTest, WidthsAndCentresFromTheSkinStayBounded)
{
    const vestro::Size wide{400, 400}; // centre (200, 200)
    // On a 400 x 400 surface there is room to see where the band stops.
    TrackPainter painter(wide);
    const auto at_wide = [&](int x, int y) { return painter.surface().row(y)[x]; };
    points_ = {point(-10, 0, true), point(10, 0, true)};
    Stopwatch stopwatch;
    for (const int width : {3000000, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(width);
        look_.width_small = width;
        painter.paint(points_, colours_, look_, wide, stopwatch);
        // Both widths give the same band, limited to TrackPainter::max_width pixels from the line:
        // row centre + max_width - 4 is covered and row centre + max_width + 4 is not.
        EXPECT_EQ(at_wide(200, 200 + TrackPainter::max_width - 4), red);
        EXPECT_EQ(at_wide(200, 200 + TrackPainter::max_width + 4), background);
        EXPECT_EQ(at_wide(10, 10), background);
    }
    look_.width_small = std::numeric_limits<int>::max();
    // At either extreme of the int range the centre lies far off the surface, and the paint leaves
    // nothing drawn.
    for (const vestro::Size control : {vestro::Size{std::numeric_limits<int>::max(), 80},
                                       vestro::Size{-std::numeric_limits<int>::max(), 80}}) {
        paint(control);
        EXPECT_EQ(drawn(), 0);
    }
}

class TrackPainterMarksTest : public TrackPainterTest {
protected:
    TrackPainterMarksTest()
    {
        // write_png makes a 20 x 20 green mark and a 6 x 6 white pointer beside a small skin file.
        // Each Picture below is built from the skin path and a picture name.
        write_bytes(folder_.path() / "test.skin", {'s', 'k', 'i', 'n'});
        write_png(folder_.path() / "mark.png", solid(20, 20, 0x00FF00));
        write_png(folder_.path() / "pointer.png", solid(6, 6, 0xFFFFFF));
        const std::u16string skin = folder_.wide("test.skin");
        // Kinds 0 and 1 keep no picture.
        for (int kind = 2; kind < TrackLook::mark_pictures; ++kind)
            look_.marks[static_cast<std::size_t>(kind)] = vestro::Picture(skin, u"mark", false, 1);
        look_.pointer = vestro::Picture(skin, u"pointer", false, 1);
    }
    // A marked point is never joined, so only its picture is drawn.
    static ScreenPoint marked(double x, double y, std::int32_t kind, bool pointer = false)
    {
        PointStyle style;
        style.mark = kind;
        style.pointer = pointer;
        return point(x, y, false, style);
    }

    test_support::ScratchFolder folder_;
};

TEST_F(TrackPainterMarksTest, MarkPictureIsCentredOnItsPoint)
{
    // The 20 x 20 picture centred on (50, 40) covers columns 40 to 59 and rows 30 to 49, exactly
    // 400 pixels. The mask drops alpha from the comparison.
    points_ = {marked(0, 0, mark_kind_pushpin)};
    paint();
    EXPECT_EQ(at(40, 30) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(at(59, 49) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(at(39, 30), background);
    EXPECT_EQ(at(60, 49), background);
    EXPECT_EQ(drawn(), 400);
}

struct EdgeCase {
    const char* name;
    double from_left; // the point's distance from the control's left edge
    bool drawn;
};

class TrackPainterEdgeTest : public TrackPainterMarksTest,
                             public testing::WithParamInterface<EdgeCase> {};

TEST_P(TrackPainterEdgeTest, PictureWholePixelsLeftOfTheControlIsLeftOut)
{
    // Subtracting half the width puts the point at column from_left of the control. The 20-wide
    // picture then starts at from_left - 10: -5 is dropped, -0.2 is drawn, 89 is cut at the right
    // edge, and 101 lies past the surface.
    points_ = {marked(GetParam().from_left - size.x / 2.0, 0, mark_kind_break)};
    paint();
    EXPECT_EQ(drawn() > 0, GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackPainterEdgeTest,
                         testing::Values(EdgeCase{"FivePixels", 5.0, false},
                                         EdgeCase{"NineEightPixels", 9.8, true},
                                         EdgeCase{"OverTheRightEdgeIsClipped", 99.0, true},
                                         EdgeCase{"BeyondTheRightEdge", 111.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackPainterMarksTest, KindsWithoutPictureDrawNothing)
{
    // Kinds with no picture, including negative and very large ones, paint nothing.
    for (const std::int32_t kind : {0, 1, 7, -3, 1000})
        points_.push_back(marked(0, 0, kind));
    paint();
    EXPECT_EQ(drawn(), 0);
}

TEST_F(TrackPainterMarksTest, PointerPicturesEndOnTopOfMarksAndSegments)
{
    // The pointer comes first in the list but is drawn after every mark.
    points_ = {marked(0, 0, mark_kind_none, true), marked(0, 0, mark_kind_track_begin)};
    paint();
    // The centre shows the white pointer, while (45, 35) lies outside the 6 x 6 pointer but inside
    // the green mark.
    EXPECT_EQ(at(50, 40) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(at(45, 35) & 0xFFFFFFu, 0x00FF00u);
}

} // namespace
