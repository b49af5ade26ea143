/*
 * Exercises the drawing layer on off-screen pixels. It covers the Canvas clip stack, checked
 * against the clip box the platform device context reports, and fills into a BackBuffer. It also
 * covers the byte layout, copying, blitting and failure cases of DibSurface, and the point
 * arithmetic and colour packing helpers. Pixels are read back as 0xAARRGGBB values; a BackBuffer
 * pixel nothing has drawn on reads opaque black, 0xFF000000.
 */
#include "support/back_buffer.h"
#include "ui/draw/canvas.h"
#include "ui/draw/clip_scope.h"
#include "ui/draw/dib_surface.h"
#include "ui/draw/geometry.h"
#include "ui/draw/rs_canvas_impl.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace vestro;

namespace {

// The clip box the device context itself holds, so a test can check that the Canvas's own record
// and the platform clip agree.
platform::Rect clip_of(const Canvas& canvas)
{
    platform::Rect box;
    platform::get_clip_box(canvas.dc(), &box);
    return box;
}

TEST(CanvasTest, ClipsNestAndPopBackExactly)
{
    BackBuffer back(240, 320);
    Canvas& canvas = back.canvas();
    EXPECT_EQ(canvas.clip(), (Rect{0, 0, 240, 320}));
    // The push is intersected with the current clip: 230..250 by 310..330 is cut to the buffer's
    // 240 by 320.
    canvas.push_clip({230, 310}, {20, 20});
    EXPECT_EQ(canvas.clip(), (Rect{230, 310, 240, 320}));
    EXPECT_EQ(clip_of(canvas), (platform::Rect{230, 310, 240, 320}));
    {
        // {0,0} to {10,10} misses 230..240 entirely, so the clip collapses to the empty rectangle
        // at the current top-left corner and the full-buffer fill below draws nothing.
        ClipScope inner(canvas, {0, 0}, {10, 10});
        EXPECT_EQ(canvas.clip(), (Rect{230, 310, 230, 310}));
        canvas.fill_rect({0, 0}, {240, 320}, Color{1, 2, 3, 4});
        EXPECT_EQ(back.pixels().pixel(235, 315), 0xFF000000u); // nothing drawn
        {
            ClipScope deeper(canvas, {230, 310}, {5, 5});
            EXPECT_EQ(canvas.clip(), (Rect{230, 310, 230, 310}));
        }
    }
    EXPECT_EQ(canvas.clip(), (Rect{230, 310, 240, 320}));
    EXPECT_EQ(clip_of(canvas), (platform::Rect{230, 310, 240, 320}));
    canvas.fill_rect({0, 0}, {240, 320}, Color{1, 2, 3, 4});
    EXPECT_EQ(back.pixels().pixel(229, 315), 0xFF000000u);
    // The alpha of 4 is dropped: the stored pixel is opaque, with red 1, green 2 and blue 3.
    EXPECT_EQ(back.pixels().pixel(230, 310), 0xFF010203u);
    canvas.pop_clip();
    canvas.pop_clip(); // the first rectangle stays
    EXPECT_EQ(canvas.clip(), (Rect{0, 0, 240, 320}));
    EXPECT_EQ(clip_of(canvas), (platform::Rect{0, 0, 240, 320}));
}

// An empty intersection keeps the larger left and top: x 0..10 against 50..60 is empty, so the
// result is the point (50, 55).
TEST(CanvasTest, ClipToTheLeftOrAboveCollapsesToTheCurrentCorner)
{
    BackBuffer back(100, 100);
    Canvas& canvas = back.canvas();
    canvas.push_clip({50, 50}, {10, 10});
    canvas.push_clip({0, 55}, {10, 100});
    EXPECT_EQ(canvas.clip(), (Rect{50, 55, 50, 55}));
    canvas.pop_clip();
    // INT_MAX - 1 plus INT_MAX leaves the int range; the clip still ends as the empty point at
    // INT_MAX - 1, not a wrapped rectangle.
    canvas.push_clip({INT_MAX - 1, INT_MAX - 1}, {INT_MAX, INT_MAX});
    EXPECT_EQ(canvas.clip(), (Rect{INT_MAX - 1, INT_MAX - 1, INT_MAX - 1, INT_MAX - 1}));
}

TEST(CanvasTest, FillRectIgnoresTheColourAlpha)
{
    BackBuffer back(4, 4);
    back.canvas().fill_rect({1, 1}, {2, 2}, Color{255, 0, 0, 0});
    EXPECT_EQ(back.pixels().pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(back.pixels().pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(back.pixels().pixel(3, 3), 0xFF000000u);
}

TEST(DibSurfaceTest, FillWritesBlueGreenRedAlpha)
{
    DibSurface surface({3, 2});
    surface.fill(Color{1, 2, 3, 4});
    // The six pixels are read through row(0), so the rows also lie one after the other with no
    // padding, in the byte order blue, green, red, alpha.
    const auto* bytes = reinterpret_cast<const unsigned char*>(surface.row(0));
    for (int i = 0; i < 3 * 2; ++i) {
        EXPECT_EQ(bytes[4 * i + 0], 3);
        EXPECT_EQ(bytes[4 * i + 1], 2);
        EXPECT_EQ(bytes[4 * i + 2], 1);
        EXPECT_EQ(bytes[4 * i + 3], 4);
    }
}

TEST(DibSurfaceTest, FourByThreeHasThreeRowsOfSixteenBytesTopFirst)
{
    DibSurface surface({4, 3});
    ASSERT_TRUE(surface.is_valid());
    agg::rendering_buffer& rows = surface.rows();
    EXPECT_EQ(rows.width(), 4u);
    EXPECT_EQ(rows.height(), 3u);
    EXPECT_EQ(rows.stride(), 16);
    EXPECT_EQ(surface.stride(), 16);
    // A positive step from row 0 to row 1 means the rows are stored top first; 4 pixels of 4 bytes
    // give 16.
    EXPECT_EQ(rows.row_ptr(1) - rows.row_ptr(0), 16);
    EXPECT_EQ(static_cast<void*>(rows.row_ptr(0)), static_cast<void*>(surface.row(0)));
    // The first byte is blue, so the platform's read of (0, 0) through the bitmap must be rgb(0,
    // 0, 0x11).
    rows.row_ptr(0)[0] = 0x11; // the top-left pixel of the image
    const platform::DcHandle dc = platform::create_compatible_dc(platform::DcHandle::none);
    const platform::GdiObject old = platform::select_object(dc, surface.bitmap());
    EXPECT_EQ(platform::get_pixel(dc, 0, 0), platform::rgb(0, 0, 0x11));
    platform::select_object(dc, old);
    platform::delete_dc(dc);
}

TEST(DibSurfaceTest, SurfaceFromACanvasAreaIsACopyWithFullAlpha)
{
    BackBuffer back(8, 8);
    back.pixels().fill(0x00000000u);
    back.pixels().set_pixel(3, 4, 0x12345678u);
    // The area starts at (2, 3), so source pixel (3, 4) lands at (1, 1); its alpha of 0x12 becomes
    // 0xFF, as does the zero alpha of every other copied pixel.
    DibSurface copy(back.canvas(), {2, 3}, {4, 4});
    ASSERT_TRUE(copy.is_valid());
    EXPECT_EQ(copy.row(1)[1], 0xFF345678u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(copy.row(y)[x] >> 24, 0xFFu) << x << "," << y;
}

TEST(DibSurfaceTest, BlitCopiesTheSurfaceAndItsCanvasDrawsIntoIt)
{
    DibSurface surface({2, 2});
    surface.fill(Color{10, 20, 30, 40});
    {
        Canvas canvas(surface.create_canvas());
        canvas.fill_rect({1, 1}, {5, 5}, Color{1, 2, 3, 255});
    }
    // Only pixel (1, 1) of the 2 by 2 surface lies in the 5 by 5 fill.
    EXPECT_EQ(surface.row(1)[1], 0x28010203u); // the fill keeps the surface's alpha
    EXPECT_EQ(surface.row(0)[0], 0x280A141Eu);
    BackBuffer back(4, 4);
    surface.blit(back.canvas(), {2, 2});
    // The blit places the surface at (2, 2) and writes opaque pixels; the 0x28 alpha is not
    // carried over.
    EXPECT_EQ(back.pixels().pixel(2, 2), 0xFF0A141Eu);
    EXPECT_EQ(back.pixels().pixel(3, 3), 0xFF010203u);
    EXPECT_EQ(back.pixels().pixel(1, 1), 0xFF000000u);
}

TEST(DibSurfaceTest, ASurfaceThatCannotBeMadeHasNoRowsAndIsSafe)
{
    // A zero width, negative sizes and a row too wide for int arithmetic all fail; fill and blit
    // on such a surface change nothing.
    for (const Size size : {Size{0, 5}, Size{-1, -1}, Size{INT_MAX, 2}}) {
        DibSurface surface(size);
        EXPECT_FALSE(surface.is_valid());
        EXPECT_EQ(surface.size(), (Size{0, 0}));
        EXPECT_EQ(surface.row(0), nullptr);
        EXPECT_EQ(surface.rows().buf(), nullptr);
        surface.fill(Color{1, 2, 3, 4});
        BackBuffer back(2, 2);
        surface.blit(back.canvas(), {0, 0});
        EXPECT_EQ(back.pixels().pixel(0, 0), 0xFF000000u);
    }
}

TEST(GeometryTest, ScalingAndDividingTruncateTowardZero)
{
    // 7 / 2 gives 3 and -7 / 2 gives -3, not -4. Scaling 5 by 0.5 gives 2, products past the int
    // range stop at INT_MAX or INT_MIN, and division by zero gives INT_MAX here.
    EXPECT_EQ(divide_point({7, -7}, 2), (Point{3, -3}));
    EXPECT_EQ(scale_point({3, -3}, 2), (Point{6, -6}));
    EXPECT_EQ(scale_point({5, -5}, 0.5), (Point{2, -2}));
    EXPECT_EQ(scale_point({INT_MAX, INT_MIN}, 2), (Point{INT_MAX, INT_MIN}));
    EXPECT_EQ(divide_point({1, 1}, 0), (Point{INT_MAX, INT_MAX}));
}

TEST(ColorTest, EqualOnlyWhenAllFourBytesAre)
{
    EXPECT_TRUE(colors_equal(Color{1, 2, 3, 4}, Color{1, 2, 3, 4}));
    EXPECT_FALSE(colors_equal(Color{1, 2, 3, 4}, Color{1, 2, 3, 5}));
    EXPECT_FALSE(colors_equal(Color{0, 2, 3, 4}, Color{1, 2, 3, 4}));
    // to_colorref packs red into the low byte and drops alpha; to_pixel puts alpha on top, then
    // red, green and blue.
    EXPECT_EQ(to_colorref(Color{1, 2, 3, 4}), 0x00030201u);
    EXPECT_EQ(to_pixel(Color{1, 2, 3, 4}), 0x04010203u);
}

} // namespace
