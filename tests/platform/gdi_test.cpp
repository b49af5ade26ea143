/*
 * Tests the in-memory GDI layer: raster operations, stretching, clipping, object selection and
 * pixel access on memory DCs, then drawing through window DCs onto the shared screen surface.
 * BitmapDc builds a memory DC around its own bitmap so each test can seed and read pixels through
 * Surface directly, while fill and lit wrap brush handling and pixel listing. The window fixture
 * resizes and clears the screen, registers a window class and installs a Recorder that collects
 * each window_painted event. Tests can then check both the screen pixels and which client
 * rectangle was reported. TearDown destroys the top-level windows and empties the message queue.
 */
#include "platform/gdi/gdi.h"

#include "platform/window/input.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A memory DC with a fresh bitmap of its own; the pixels are reached directly.
class BitmapDc {
public:
    // Selecting the new bitmap gives back the DC's previous bitmap, kept in previous_ so the
    // destructor can put it back; a bitmap still selected into a DC cannot be deleted, as
    // ABitmapIsSelectedIntoOneDcAtATime shows.
    BitmapDc(int width, int height, bool dib)
    {
        // DcHandle::none makes a memory DC tied to no window; when dib is false the compatible
        // bitmap is then made from this DC.
        dc_ = create_compatible_dc(DcHandle::none);
        bitmap_ =
            dib ? create_dib_section(width, height) : create_compatible_bitmap(dc_, width, height);
        previous_ = select_object(dc_, bitmap_);
    }
    ~BitmapDc()
    {
        // Putting the old bitmap back first releases bitmap_ from the DC, so the delete_object
        // below is not refused.
        select_object(dc_, previous_);
        delete_dc(dc_);
        delete_object(bitmap_);
    }
    DcHandle dc() const { return dc_; }
    GdiObject bitmap() const { return bitmap_; }
    // Dereferences without a check; bitmap_surface gives nullptr for objects that are not bitmaps,
    // such as a pen.
    Surface& pixels() const { return *bitmap_surface(bitmap_); }
    std::uint32_t at(int x, int y) const { return pixels().pixel(x, y); }

private:
    DcHandle dc_;
    GdiObject bitmap_;
    GdiObject previous_;
};

// Fills with a temporary solid brush, deletes it after the call, and passes on whether fill_rect
// succeeded.
bool fill(DcHandle dc, const Rect& rect, ColorRef color)
{
    const GdiObject brush = create_solid_brush(color);
    const bool done = fill_rect(dc, rect, brush);
    delete_object(brush);
    return done;
}

// The set pixels of a surface as "x,y" items, row by row.
std::vector<std::string> lit(const Surface& s, std::uint32_t background)
{
    // The order is row by row, so expected lists in the tests name pixels top row first, left to
    // right.
    std::vector<std::string> out;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.pixel(x, y) != background)
                out.push_back(std::to_string(x) + "," + std::to_string(y));
    return out;
}

using Pixels = std::vector<std::string>;

// Source 0x11405060 over destination 0x80102030: SRCPAINT ORs the colour bytes to 0x507070 and
// SRCAND ANDs them to 0x000020 (0x60 & 0x30), both keeping the destination alpha 0x80. SRCCOPY
// also keeps 0x80 in a compatible bitmap but carries the source alpha 0x11 into a DIB section. The
// destination is reset before stretch_blt so a 1:1 stretch must give exactly what bit_blt gave.
TEST(GdiRasterTest, OperationsGiveExactPixelsAndKeepTheDestinationAlphaExceptCopiesIntoDibs)
{
    struct Case {
        bool dib_target;
        std::uint32_t rop;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {false, SRCCOPY, 0x80405060u}, {false, SRCPAINT, 0x80507070u}, {false, SRCAND, 0x80000020u},
        {true, SRCCOPY, 0x11405060u},  {true, SRCPAINT, 0x80507070u},  {true, SRCAND, 0x80000020u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "dib " << c.dib_target << " rop " << std::hex << c.rop);
        BitmapDc source(1, 1, true);
        BitmapDc dest(1, 1, c.dib_target);
        source.pixels().set_pixel(0, 0, 0x11405060u);
        dest.pixels().set_pixel(0, 0, 0x80102030u);
        ASSERT_TRUE(bit_blt(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, c.rop));
        EXPECT_EQ(dest.at(0, 0), c.expected);
        dest.pixels().set_pixel(0, 0, 0x80102030u);
        ASSERT_TRUE(stretch_blt(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 1, 1, c.rop));
        EXPECT_EQ(dest.at(0, 0), c.expected);
    }
}

// The mask copied into a DIB keeps its alpha, 0xFF7F7F7F; shifting left 24 bits moves its low byte
// into alpha, giving 0x7F000000, and SRCPAINT then ORs in the image colour 0x0A141E under that
// alpha, so the result is 0x7F0A141E.
TEST(GdiRasterTest, MaskShiftedIntoAlphaThenImageOredInGivesColourWithTheMaskAsAlpha)
{
    BitmapDc mask(1, 1, false);
    BitmapDc image(1, 1, true);
    BitmapDc foreground(1, 1, true);
    mask.pixels().set_pixel(0, 0, 0xFF7F7F7Fu);
    image.pixels().set_pixel(0, 0, 0xFF0A141Eu);
    ASSERT_TRUE(bit_blt(foreground.dc(), 0, 0, 1, 1, mask.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(foreground.at(0, 0), 0xFF7F7F7Fu);
    foreground.pixels().set_pixel(0, 0, foreground.at(0, 0) << 24);
    ASSERT_TRUE(bit_blt(foreground.dc(), 0, 0, 1, 1, image.dc(), 0, 0, SRCPAINT));
    EXPECT_EQ(foreground.at(0, 0), 0x7F0A141Eu);
}

// Destination column x reads source column source_x + x * source_width / dest_width with integer
// division: for 3 onto 7, x = 3 gives 9 / 7 = 1 and x = 5 gives 15 / 7 = 2; for 7 onto 3, x = 2
// gives 14 / 3 = 4. In the last case x = 2 gives 6 + 4 / 4 = 7, past the 7-pixel source, so those
// pixels keep their fill of 99.
TEST(GdiRasterTest, StretchTakesTheSourcePixelAtOffsetTimesSourceSizeOverDestinationSize)
{
    struct Case {
        int source_width;
        int dest_width;
        int source_x;
        std::vector<std::uint32_t> expected; // indices of source pixels
    };
    const Case cases[] = {
        {3, 7, 0, {0, 0, 0, 1, 1, 2, 2}},
        {7, 3, 0, {0, 2, 4}},
        {4, 2, 2, {2, 4}},
        {2, 4, 6, {6, 6, 99, 99}}, // past the source's right edge: left as it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest_width);
        BitmapDc source(7, 1, true);
        // Two destination rows from a one-row source check that the vertical scale repeats row 0
        // as well.
        BitmapDc dest(c.dest_width, 2, true);
        for (int x = 0; x < 7; ++x)
            source.pixels().set_pixel(x, 0, std::uint32_t(x));
        dest.pixels().fill(99);
        ASSERT_TRUE(stretch_blt(dest.dc(), 0, 0, c.dest_width, 2, source.dc(), c.source_x, 0,
                                c.source_width, 1, SRCCOPY));
        for (int x = 0; x < c.dest_width; ++x) {
            EXPECT_EQ(dest.at(x, 0), c.expected[std::size_t(x)]) << x;
            EXPECT_EQ(dest.at(x, 1), c.expected[std::size_t(x)]) << x;
        }
    }
}

// Rows follow the same rule: destination rows 1 to 5 read source row (y - 1) * 2 / 5, so offsets 0
// to 2 read 10 and offsets 3 and 4 (6 / 5 and 8 / 5) read 20. Row 0 and column 0 lie outside the
// target and stay 0.
TEST(GdiRasterTest, StretchMapsRowsTheSameWayAndAtADestinationOffset)
{
    BitmapDc source(1, 2, true);
    BitmapDc dest(3, 6, true);
    source.pixels().set_pixel(0, 0, 10);
    source.pixels().set_pixel(0, 1, 20);
    ASSERT_TRUE(stretch_blt(dest.dc(), 1, 1, 1, 5, source.dc(), 0, 0, 1, 2, SRCCOPY));
    const std::uint32_t column[] = {0, 10, 10, 10, 20, 20};
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(dest.at(1, y), column[y]) << y;
    EXPECT_EQ(dest.at(0, 2), 0u);
}

// Copying 1,2,3 one step right over itself must give 1,1,2,3; a plain left-to-right copy would
// have spread 1 across the row.
TEST(GdiRasterTest, OverlappingCopyWithinOneBitmapReadsThePixelsFromBefore)
{
    BitmapDc b(4, 1, true);
    for (int x = 0; x < 4; ++x)
        b.pixels().set_pixel(x, 0, std::uint32_t(x + 1));
    ASSERT_TRUE(bit_blt(b.dc(), 1, 0, 3, 1, b.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(b.at(0, 0), 1u);
    EXPECT_EQ(b.at(1, 0), 1u);
    EXPECT_EQ(b.at(2, 0), 2u);
    EXPECT_EQ(b.at(3, 0), 3u);
}

// fill_rect covers left <= x < right and top <= y < bottom and puts the colour bytes under the
// existing alpha 0x7F. An inverted rectangle fills nothing yet succeeds, and a rectangle spanning
// the whole int range is cut to the 4x4 surface without overflow.
TEST(GdiRasterTest, FillRectLeavesTheRightAndBottomEdgesAndKeepsAlpha)
{
    BitmapDc b(4, 4, true);
    b.pixels().fill(0x7F000000u);
    ASSERT_TRUE(fill(b.dc(), Rect{1, 1, 3, 3}, rgb(1, 2, 3)));
    EXPECT_EQ(lit(b.pixels(), 0x7F000000u), (Pixels{"1,1", "2,1", "1,2", "2,2"}));
    // rgb(1, 2, 3) lands with red in the third byte, so the pixel reads 0x7F010203.
    EXPECT_EQ(b.at(1, 1), 0x7F010203u);
    b.pixels().fill(0);
    EXPECT_TRUE(fill(b.dc(), Rect{3, 3, 1, 1}, rgb(1, 2, 3)));
    EXPECT_TRUE(lit(b.pixels(), 0).empty());
    EXPECT_TRUE(fill(b.dc(), Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, rgb(0, 0, 9)));
    EXPECT_EQ(lit(b.pixels(), 0).size(), 16u);
}

// Each segment runs from its first point up to but not including its end, so a joined polyline
// draws each corner once and a zero-length segment draws nothing. {0,0} to {4,2} steps down at x =
// 1 and x = 3, giving 1,1, 2,1 and 3,2. Lines reaching far beyond the 5x5 surface are cut to it
// without overflow.
TEST(GdiRasterTest, PolylineDrawsEverySegmentWithoutItsLastPoint)
{
    struct Case {
        std::vector<Point> points;
        Pixels expected;
    };
    const Case cases[] = {
        {{{0, 0}, {3, 0}}, {"0,0", "1,0", "2,0"}},
        {{{1, 3}, {1, 0}}, {"1,1", "1,2", "1,3"}},
        {{{0, 0}, {2, 0}, {2, 2}}, {"0,0", "1,0", "2,0", "2,1"}},
        {{{0, 0}, {3, 3}}, {"0,0", "1,1", "2,2"}},
        {{{0, 0}, {4, 2}}, {"0,0", "1,1", "2,1", "3,2"}},
        {{{2, 2}, {2, 2}}, {}},
        {{{INT_MIN, 1}, {INT_MAX, 1}}, {"0,1", "1,1", "2,1", "3,1", "4,1"}},
        {{{-2, -2}, {8, 8}}, {"0,0", "1,1", "2,2", "3,3", "4,4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points.size());
        BitmapDc b(5, 5, true);
        const GdiObject pen = create_pen(rgb(255, 0, 0));
        const GdiObject old = select_object(b.dc(), pen);
        ASSERT_TRUE(polyline(b.dc(), c.points.data(), int(c.points.size())));
        EXPECT_EQ(lit(b.pixels(), 0), c.expected);
        // Drawn pixels must be exactly 0x00FF0000, red in the third byte under the surface's zero
        // alpha, so the pixels differing from it are just the undrawn ones.
        EXPECT_TRUE(lit(b.pixels(), 0).empty() ||
                    lit(b.pixels(), 0x00FF0000u).size() == 25u - c.expected.size());
        select_object(b.dc(), old);
        delete_object(pen);
    }
}

// set_pixel gives back the colour it set, and get_pixel gives a ColorRef with red in the low byte
// although the surface holds 0xFF010203. Points off the surface, outside the clip or on an unknown
// DC give CLR_INVALID.
TEST(GdiRasterTest, PixelsOutsideTheSurfaceOrTheClipAreInvalid)
{
    BitmapDc b(3, 3, false);
    EXPECT_EQ(set_pixel(b.dc(), 1, 1, rgb(1, 2, 3)), rgb(1, 2, 3));
    EXPECT_EQ(b.at(1, 1), 0xFF010203u);
    EXPECT_EQ(get_pixel(b.dc(), 1, 1), 0x00030201u);
    for (const Point p : {Point{-1, 0}, Point{3, 0}, Point{0, 3}, Point{INT_MIN, INT_MAX}}) {
        EXPECT_EQ(get_pixel(b.dc(), p.x, p.y), CLR_INVALID);
        EXPECT_EQ(set_pixel(b.dc(), p.x, p.y, 0), CLR_INVALID);
    }
    intersect_clip_rect(b.dc(), Rect{0, 0, 1, 1});
    EXPECT_EQ(get_pixel(b.dc(), 1, 1), CLR_INVALID);
    EXPECT_EQ(get_pixel(b.dc(), 0, 0), 0u);
    EXPECT_EQ(get_pixel(DcHandle(999999), 0, 0), CLR_INVALID);
}

// Each intersect_clip_rect narrows the previous clip: {1,0,4,2} then {3,0,9,1} leaves the single
// pixel {3,0,4,1}, and a disjoint rectangle then leaves NULLREGION. select_clip_rgn with nullptr
// resets the clip to the whole surface; with a list it takes the union, overlaps allowed and parts
// past the surface cut off, reported as COMPLEXREGION.
TEST(GdiClipTest, ClipNarrowsResetsAndTakesSeveralRectangles)
{
    BitmapDc b(6, 2, true);
    EXPECT_EQ(intersect_clip_rect(b.dc(), Rect{1, 0, 4, 2}), SIMPLEREGION);
    EXPECT_EQ(intersect_clip_rect(b.dc(), Rect{3, 0, 9, 1}), SIMPLEREGION);
    Rect box;
    EXPECT_EQ(get_clip_box(b.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box, (Rect{3, 0, 4, 1}));
    fill(b.dc(), Rect{0, 0, 6, 2}, rgb(0, 0, 1));
    EXPECT_EQ(lit(b.pixels(), 0), (Pixels{"3,0"}));
    EXPECT_EQ(intersect_clip_rect(b.dc(), Rect{0, 0, 1, 1}), NULLREGION);

    EXPECT_EQ(select_clip_rgn(b.dc(), nullptr), SIMPLEREGION);
    EXPECT_EQ(get_clip_box(b.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box, (Rect{0, 0, 6, 2}));

    const std::vector<Rect> two{{0, 0, 2, 1}, {1, 0, 3, 1}, {5, 1, 9, 9}};
    EXPECT_EQ(select_clip_rgn(b.dc(), &two), COMPLEXREGION);
    b.pixels().fill(0);
    fill(b.dc(), Rect{0, 0, 6, 2}, rgb(0, 0, 1));
    EXPECT_EQ(lit(b.pixels(), 0), (Pixels{"0,0", "1,0", "2,0", "5,1"}));
    EXPECT_EQ(select_clip_rgn(DcHandle(999999), nullptr), REGION_ERROR);
}

// A second DC refuses a bitmap that another DC holds, returning none and keeping its stock bitmap,
// and a selected bitmap cannot be deleted. Selecting the stock bitmap back frees it for the second
// DC, and deleting that DC frees it again. A deleted bitmap fails a second delete, and the stock
// bitmap is refused too.
TEST(GdiObjectTest, ABitmapIsSelectedIntoOneDcAtATime)
{
    const DcHandle first = create_compatible_dc(DcHandle::none);
    const DcHandle second = create_compatible_dc(first);
    const GdiObject bitmap = create_dib_section(2, 2);
    const GdiObject stock = select_object(first, bitmap);
    EXPECT_EQ(stock, stock_bitmap());
    EXPECT_EQ(select_object(first, bitmap), bitmap); // already there: no change
    EXPECT_EQ(select_object(second, bitmap), GdiObject::none);
    EXPECT_EQ(current_bitmap(second), stock_bitmap());
    EXPECT_FALSE(delete_object(bitmap));
    EXPECT_EQ(select_object(first, stock), bitmap);
    EXPECT_EQ(select_object(second, bitmap), stock_bitmap());
    EXPECT_TRUE(delete_dc(second)); // frees the bitmap with the DC
    EXPECT_EQ(select_object(first, bitmap), stock_bitmap());
    EXPECT_TRUE(delete_dc(first));
    EXPECT_TRUE(delete_object(bitmap));
    EXPECT_FALSE(delete_object(bitmap));
    EXPECT_FALSE(delete_object(stock_bitmap()));
}

// DIB sections and bitmaps built from a Surface both report their size; a pen is no bitmap, so
// get_bitmap_info fails and bitmap_surface gives nullptr.
TEST(GdiObjectTest, BitmapsReportTheirSizeAndThirtyTwoBits)
{
    const GdiObject dib = create_dib_section(4, 3);
    BitmapInfo info;
    ASSERT_TRUE(get_bitmap_info(dib, &info));
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.bits_per_pixel, 32);
    EXPECT_EQ(info.planes, 1);
    EXPECT_TRUE(info.dib_section);
    delete_object(dib);

    const GdiObject picture = create_bitmap_from_surface(Surface(5, 6));
    ASSERT_TRUE(get_bitmap_info(picture, &info));
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 6);
    delete_object(picture);

    const GdiObject pen = create_pen(0);
    EXPECT_FALSE(get_bitmap_info(pen, &info));
    EXPECT_EQ(bitmap_surface(pen), nullptr);
    delete_object(pen);
}

// Zero, negative or overflowing sizes, unknown handles, an unknown raster operation, a zero or
// negative stretch size and a null point list all fail without drawing; create_dib_section also
// clears the bits pointer it was given.
TEST(GdiObjectTest, BadSizesAndHandlesFailAndTouchNothing)
{
    std::uint32_t* bits = reinterpret_cast<std::uint32_t*>(1);
    EXPECT_EQ(create_dib_section(0, 5, &bits), GdiObject::none);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(create_dib_section(-3, 5), GdiObject::none);
    EXPECT_EQ(create_dib_section(INT_MAX, INT_MAX), GdiObject::none);
    EXPECT_EQ(create_compatible_bitmap(DcHandle(999999), 2, 2), GdiObject::none);
    EXPECT_EQ(create_bitmap_from_surface(Surface()), GdiObject::none);

    BitmapDc b(2, 2, true);
    const DcHandle bad = DcHandle(999999);
    EXPECT_FALSE(bit_blt(bad, 0, 0, 1, 1, b.dc(), 0, 0, SRCCOPY));
    EXPECT_FALSE(bit_blt(b.dc(), 0, 0, 1, 1, bad, 0, 0, SRCCOPY));
    EXPECT_FALSE(bit_blt(b.dc(), 0, 0, 1, 1, b.dc(), 0, 0, 0x12345678u));
    EXPECT_FALSE(stretch_blt(b.dc(), 0, 0, 1, 1, b.dc(), 0, 0, 0, 1, SRCCOPY));
    EXPECT_FALSE(stretch_blt(b.dc(), 0, 0, -1, 1, b.dc(), 0, 0, 1, 1, SRCCOPY));
    EXPECT_FALSE(fill_rect(b.dc(), Rect{0, 0, 1, 1}, GdiObject(999999)));
    EXPECT_FALSE(polyline(b.dc(), nullptr, 2));
    EXPECT_EQ(select_object(bad, b.bitmap()), GdiObject::none);
    EXPECT_EQ(select_font(bad, FontHandle(3)), FontHandle::none);
    EXPECT_EQ(set_text_color(bad, 0), CLR_INVALID);
    EXPECT_FALSE(delete_dc(bad));
    EXPECT_FALSE(release_dc(0, b.dc())); // not a DC of get_dc
    EXPECT_TRUE(lit(b.pixels(), 0).empty());

    // Huge coordinates must be cut rather than overflow. With the source origin at INT_MAX the
    // first blit copies nothing. In the second, destination (0, 0) lies 5 into the target at a 1:1
    // scale, so it reads source (5, 5), past the 3x3 source. In the third, 3 / INT_MAX maps every
    // pixel on the surface to source pixel 0, which holds 5.
    BitmapDc huge_source(3, 3, true);
    huge_source.pixels().fill(5);
    EXPECT_TRUE(
        bit_blt(b.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, huge_source.dc(), INT_MAX, 0, SRCCOPY));
    EXPECT_TRUE(lit(b.pixels(), 0).empty());
    EXPECT_TRUE(stretch_blt(b.dc(), -5, -5, INT_MAX, INT_MAX, huge_source.dc(), 0, 0, INT_MAX,
                            INT_MAX, SRCCOPY));
    EXPECT_TRUE(lit(b.pixels(), 0).empty()); // (5, 5) on the source, beyond its edge
    EXPECT_TRUE(stretch_blt(b.dc(), 0, 0, INT_MAX, INT_MAX, huge_source.dc(), 0, 0, 3, 3, SRCCOPY));
    EXPECT_EQ(b.at(1, 1), 5u);
}

// A new memory DC holds the one-pixel stock bitmap: its caps report 1 pixel wide, 32 bits and 96
// dpi, and only (0, 0) can be read.
TEST(GdiObjectTest, ANewMemoryDcDrawsIntoItsOnePixelStockBitmap)
{
    const DcHandle dc = create_compatible_dc(DcHandle::none);
    EXPECT_EQ(current_bitmap(dc), stock_bitmap());
    EXPECT_EQ(get_device_caps(dc, HORZRES), 1);
    EXPECT_EQ(get_device_caps(dc, BITSPIXEL), 32);
    EXPECT_EQ(get_device_caps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(get_pixel(dc, 0, 0), 0u);
    EXPECT_EQ(get_pixel(dc, 1, 0), CLR_INVALID);
    delete_dc(dc);
}

// Setters return the previous value: text colour 0, background mode OPAQUE, font none; the unknown
// mode 7 returns 0 and leaves TRANSPARENT in place. draw_on_dc hands the callback the DC's
// surface, origin, clip cut to the surface ({1,1,9,9} becomes {1,1,4,4}), text colour, mode and
// font, and fails on an unknown DC.
TEST(GdiObjectTest, TextStateIsKeptAndHandedToRenderers)
{
    BitmapDc b(4, 4, true);
    EXPECT_EQ(set_text_color(b.dc(), rgb(1, 2, 3)), 0u);
    EXPECT_EQ(set_bk_mode(b.dc(), TRANSPARENT), OPAQUE);
    EXPECT_EQ(set_bk_mode(b.dc(), 7), 0);
    EXPECT_EQ(select_font(b.dc(), FontHandle(42)), FontHandle::none);
    intersect_clip_rect(b.dc(), Rect{1, 1, 9, 9});
    DcTarget seen;
    ASSERT_TRUE(draw_on_dc(b.dc(), [&](const DcTarget& t) {
        seen = t;
        return Rect{};
    }));
    EXPECT_EQ(seen.surface, &b.pixels());
    EXPECT_EQ(seen.origin, (Point{0, 0}));
    EXPECT_EQ(seen.clip, (std::vector<Rect>{{1, 1, 4, 4}}));
    EXPECT_EQ(seen.text_color, rgb(1, 2, 3));
    EXPECT_EQ(seen.bk_mode, TRANSPARENT);
    EXPECT_EQ(seen.font, FontHandle(42));
    EXPECT_EQ(select_font(b.dc(), FontHandle::none), FontHandle(42));
    EXPECT_FALSE(draw_on_dc(DcHandle(999999), [](const DcTarget&) { return Rect{}; }));
}

// --- Windows on the screen ---------------------------------------------------------------------

LResult plain_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    return default_window_proc(h, m, w, l);
}

// Keeps each window_painted call with its window and rectangle, so tests can check what the
// display was told.
class Recorder : public DisplayEvents {
public:
    void window_painted(WindowHandle window, const Rect& client_rect) override
    {
        painted.push_back({window, client_rect});
    }
    std::vector<std::pair<WindowHandle, Rect>> painted;
};

class GdiWindowTest : public ::testing::Test {
protected:
    // Each window test starts on a 240x320 screen cleared to 0, so screen_at can compare untouched
    // pixels with 0 exactly.
    void SetUp() override
    {
        set_screen_size(240, 320);
        register_class(WindowClass{u"GdiTest", plain_proc, 0, 0});
        set_display_events(&recorder_);
        screen_surface().fill(0);
    }
    // The recorder is detached before windows are destroyed; the loop then takes every queued
    // message without dispatching it.
    void TearDown() override
    {
        set_display_events(nullptr);
        for (WindowHandle h : made_)
            destroy_window(h);
        Message m;
        while (peek_message(m)) {
        }
    }
    // Converts the rectangle to position and size; only windows without WS_CHILD are kept for
    // TearDown to destroy.
    WindowHandle make(Rect r, std::uint32_t style = WS_VISIBLE | WS_POPUP, WindowHandle parent = 0)
    {
        CreateInfo info;
        info.class_name = u"GdiTest";
        info.style = style;
        info.parent = parent;
        info.x = r.left;
        info.y = r.top;
        info.width = r.width();
        info.height = r.height();
        const WindowHandle h = create_window(info);
        if (!(style & WS_CHILD))
            made_.push_back(h);
        return h;
    }
    static std::uint32_t screen_at(int x, int y) { return copy_screen().pixel(x, y); }

    Recorder recorder_;
    std::vector<WindowHandle> made_;
};

// below covers screen 10..109 by 20..119 and above 50..69 by 60..79. A fill through below's DC
// reaches only its own client area and skips the part under above, which stays 0; client (45, 45)
// is screen (55, 65) and is refused. The display hears of the paint once, with the whole client
// rectangle, when the DC is released.
TEST_F(GdiWindowTest, WindowDrawingLandsAtTheWindowAndNotOverAWindowAbove)
{
    const WindowHandle below = make({10, 20, 110, 120});
    const WindowHandle above = make({50, 60, 70, 80});
    ASSERT_NE(above, 0u);
    const DcHandle dc = get_dc(below);
    ASSERT_NE(dc, DcHandle::none);
    EXPECT_TRUE(fill(dc, Rect{0, 0, 1000, 1000}, rgb(255, 0, 0)));
    EXPECT_EQ(set_pixel(dc, 45, 45, rgb(0, 255, 0)), CLR_INVALID); // under `above`
    EXPECT_TRUE(release_dc(below, dc));
    // Only the colour bytes are compared; the alpha of a window fill is not what this test checks.
    EXPECT_EQ(screen_at(10, 20) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(screen_at(109, 119) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(screen_at(9, 20), 0u);
    EXPECT_EQ(screen_at(110, 20), 0u);
    EXPECT_EQ(screen_at(55, 65), 0u);
    ASSERT_EQ(recorder_.painted.size(), 1u);
    EXPECT_EQ(recorder_.painted[0].first, below);
    EXPECT_EQ(recorder_.painted[0].second, (Rect{0, 0, 100, 100}));
}

// The child sits at parent (30, 30) and is 30 wide, so its client (10, 10) is parent (40, 40),
// past the parent's 40x40 area. A fill through the parent's DC leaves the child out, so screen
// (131, 131), inside the child, stays 0.
TEST_F(GdiWindowTest, ChildDcIsCutToItsParentAndParentDcLeavesTheChild)
{
    const WindowHandle parent = make({100, 100, 140, 140});
    const WindowHandle child = make({30, 30, 60, 60}, WS_CHILD | WS_VISIBLE, parent);
    DcHandle dc = get_dc(child);
    EXPECT_EQ(get_pixel(dc, 0, 0), 0u);
    EXPECT_EQ(get_pixel(dc, 10, 10), CLR_INVALID); // beyond the parent's edge
    release_dc(child, dc);
    dc = get_dc(parent);
    fill(dc, Rect{0, 0, 40, 40}, rgb(0, 0, 255));
    release_dc(parent, dc);
    EXPECT_EQ(screen_at(100, 100) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(screen_at(131, 131), 0u);
}

// The first begin/end pair takes up the paint area the window has after creation; afterwards only
// the invalidated {5,5,10,10} is given as the paint area, clips the paint DC and is reported to
// the display.
TEST_F(GdiWindowTest, PaintDcIsCutToThePaintArea)
{
    const WindowHandle w = make({0, 0, 50, 50});
    PaintInfo cleared;
    end_paint_dc(w, cleared, begin_paint_dc(w, &cleared));
    recorder_.painted.clear();
    const Rect area{5, 5, 10, 10};
    invalidate_rect(w, &area, false);
    PaintInfo info;
    const DcHandle dc = begin_paint_dc(w, &info);
    EXPECT_EQ(info.paint, area);
    fill(dc, Rect{0, 0, 50, 50}, rgb(1, 1, 1));
    Rect box;
    EXPECT_EQ(get_clip_box(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, area);
    end_paint_dc(w, info, dc);
    EXPECT_NE(screen_at(5, 5), 0u);
    EXPECT_EQ(screen_at(10, 10), 0u);
    EXPECT_EQ(screen_at(4, 5), 0u);
    ASSERT_EQ(recorder_.painted.size(), 1u);
    EXPECT_EQ(recorder_.painted[0].second, area);
}

// A window without WS_VISIBLE still gives a DC, but nothing reaches the screen and no paint is
// reported; an unknown window gives no DC. Window 0 gives the screen DC, sized to the screen,
// where (239, 319) is the last pixel.
TEST_F(GdiWindowTest, HiddenWindowDrawsNothingAndTheScreenDcCoversTheScreen)
{
    const WindowHandle hidden = make({0, 0, 50, 50}, WS_POPUP);
    DcHandle dc = get_dc(hidden);
    ASSERT_NE(dc, DcHandle::none);
    fill(dc, Rect{0, 0, 50, 50}, rgb(1, 1, 1));
    release_dc(hidden, dc);
    EXPECT_EQ(screen_at(0, 0), 0u);
    EXPECT_TRUE(recorder_.painted.empty());
    EXPECT_EQ(get_dc(WindowHandle(777777)), DcHandle::none);

    dc = get_dc(0);
    EXPECT_EQ(get_device_caps(dc, HORZRES), 240);
    EXPECT_EQ(get_device_caps(dc, VERTRES), 320);
    EXPECT_EQ(set_pixel(dc, 239, 319, rgb(9, 9, 9)), rgb(9, 9, 9));
    EXPECT_EQ(get_pixel(dc, 240, 0), CLR_INVALID);
    EXPECT_TRUE(release_dc(0, dc));
    EXPECT_EQ(screen_at(239, 319) & 0xFFFFFFu, 0x090909u);
}

// After a resize the screen reads as opaque black, 0xFF000000, not the 0 SetUp filled it with.
// copy_screen cuts the requested part to the screen, so {230,310,250,330} on 240x320 gives 10x10.
TEST_F(GdiWindowTest, TheScreenFollowsTheScreenSize)
{
    set_screen_size(176, 220);
    EXPECT_EQ(screen_surface().width(), 176);
    EXPECT_EQ(screen_surface().height(), 220);
    EXPECT_EQ(screen_surface().pixel(0, 0), 0xFF000000u);
    const DcHandle dc = get_dc(0);
    EXPECT_EQ(get_device_caps(dc, HORZRES), 176);
    release_dc(0, dc);
    set_screen_size(240, 320);
    EXPECT_EQ(copy_screen().width(), 240);
    const Rect part{230, 310, 250, 330};
    const Surface corner = copy_screen(&part);
    EXPECT_EQ(corner.width(), 10);
    EXPECT_EQ(corner.height(), 10);
}

// The window's client origin is screen (20, 30), so (1, 1) read through its DC is screen (21, 31);
// reading through a window DC reports no paint.
TEST_F(GdiWindowTest, WindowToMemoryCopiesReadTheScreenAtTheWindow)
{
    const WindowHandle w = make({20, 30, 40, 50});
    screen_surface().set_pixel(21, 31, 0xFF123456u);
    const DcHandle dc = get_dc(w);
    BitmapDc b(2, 2, true);
    ASSERT_TRUE(bit_blt(b.dc(), 0, 0, 2, 2, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(b.at(1, 1), 0xFF123456u);
    release_dc(w, dc);
    EXPECT_TRUE(recorder_.painted.empty()); // nothing drawn through it
}

} // namespace
