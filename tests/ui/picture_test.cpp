// Pictures and the bitmap cache: where images are found, masks, enlargement, the nine-slice
// drawing with its border shrink and single-colour strips, the alpha blend, hit tests and the
// sharing of bitmaps. Drawing goes to a compatible bitmap, like a form's back buffer, and is
// checked pixel by pixel.

#include "base/os/log.h"
#include "base/os/registry.h"
#include "platform/files/special_folders.h"
#include "ui/draw/bitmap_cache.h"
#include "ui/draw/dib_surface.h"
#include "ui/draw/nine_slice.h"
#include "ui/draw/picture.h"
#include "ui/draw/rs_canvas_impl.h"

#include "support/back_buffer.h"
#include "support/picture_files.h"
#include "support/stored_zip.h"
#include "tests/support/log_reader.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vestro;

namespace {

// Colours are 0xRRGGBB, the form image_rows and BackBuffer::at compare against.
constexpr std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF,
                        black = 0;
constexpr std::uint32_t grey = 0x808080;

// The pixels of a bitmap's image as 0xRRGGBB rows.
PixelRows image_rows(const Bitmap& bitmap)
{
    // The top byte of each pixel is masked off so comparisons ignore alpha.
    const platform::Surface& surface = *platform::bitmap_surface(bitmap.image());
    PixelRows rows(std::size_t(surface.height()),
                   std::vector<std::uint32_t>(std::size_t(surface.width())));
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            rows[std::size_t(y)][std::size_t(x)] = surface.pixel(x, y) & 0xFFFFFFu;
    return rows;
}

// The whole file under the test data folder is read as bytes.
std::vector<std::uint8_t> fixture(const std::string& name)
{
    std::ifstream file(std::string(MARVENTO_TEST_DATA) + "/pictures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class PictureTest : public ::testing::Test {
protected:
    // test.skin starts as four plain bytes rather than an archive, so images are found as loose
    // files beside it unless write_archive replaces it.
    PictureTest() { write_bytes(path("test.skin"), {'s', 'k', 'i', 'n'}); }

    std::filesystem::path path(const std::string& name) const { return folder_.file(name); }
    std::u16string skin() const { return path("test.skin").u16string(); }
    // test.skin itself becomes a stored zip of the given members, which the archive tests expect
    // to be searched before loose files.
    void write_archive(const std::vector<ZipMember>& members) const
    {
        write_bytes(path("test.skin"), stored_zip(members));
    }

    test_support::ScratchFolder folder_;
};

// At scale 2, ok_x2 is taken over ok.png and not resized: the bitmap stays 3x3 with scale 2, and
// get_size reports 3x3.
TEST_F(PictureTest, AtScaleTwoTheX2VariantIsUsedUnchanged)
{
    write_png(path("ok.png"), {{red, green}, {blue, white}});
    write_png(path("ok_x2.png"), solid(3, 3, grey));
    const Picture picture(skin(), u"ok", false, 2);
    const Bitmap& bitmap = *picture.get_bitmap();
    ASSERT_TRUE(bitmap.is_loaded());
    EXPECT_EQ(bitmap.width(), 3);
    EXPECT_EQ(bitmap.scale(), 2);
    EXPECT_EQ(image_rows(bitmap), solid(3, 3, grey));
    EXPECT_EQ(picture.get_size(), (Size{3, 3}));
}

// Without an _x2 file, ok.png is doubled by repeating each pixel. width() and height() stay at the
// source size 2, while the image and get_size are 4x4.
TEST_F(PictureTest, AtScaleTwoAnImageWithoutVariantIsEnlarged)
{
    write_png(path("ok.png"), {{red, green}, {blue, white}});
    const Picture picture(skin(), u"ok", false, 2);
    const Bitmap& bitmap = *picture.get_bitmap();
    ASSERT_TRUE(bitmap.is_loaded());
    EXPECT_EQ(bitmap.width(), 2);
    EXPECT_EQ(bitmap.height(), 2);
    const PixelRows enlarged = {{red, red, green, green},
                                {red, red, green, green},
                                {blue, blue, white, white},
                                {blue, blue, white, white}};
    EXPECT_EQ(image_rows(bitmap), enlarged);
    EXPECT_EQ(picture.get_size(), (Size{4, 4}));
    // The same name at scale 1 gives the original 2x2 pixels, so a doubled copy never replaces the
    // source.
    EXPECT_EQ(image_rows(*Picture(skin(), u"ok", false, 1).get_bitmap()),
              (PixelRows{{red, green}, {blue, white}}));
}

// A 6000-pixel-wide image loads at scale 1 but not when doubled. An oversized _1 mask likewise
// fails the doubled picture even though the image itself is small.
TEST_F(PictureTest, AnEnlargementBeyondTheLargestBitmapLeavesItNotLoaded)
{
    write_png(path("wide.png"), solid(6000, 1, red));
    EXPECT_TRUE(Picture(skin(), u"wide", false, 1).get_bitmap()->is_loaded());
    EXPECT_FALSE(Picture(skin(), u"wide", false, 2).get_bitmap()->is_loaded());
    write_png(path("ok.png"), solid(2, 1, red));
    write_png(path("ok_1.png"), solid(6000, 1, white));
    EXPECT_FALSE(Picture(skin(), u"ok", false, 2).get_bitmap()->is_loaded());
    EXPECT_TRUE(Picture(skin(), u"ok", false, 1).get_bitmap()->is_loaded());
}

// The _1 mask is doubled along with the image, from 2x1 to 4x2. Mask (1,1) comes from source
// column 0 and is black; (2,0) comes from column 1 and is white.
TEST_F(PictureTest, EnlargingAMaskedImageEnlargesItsMask)
{
    write_bmp(path("ok.bmp"), {{white, green}});
    write_bmp(path("ok_1.bmp"), {{black, white}});
    const Picture picture(skin(), u"ok", false, 2);
    ASSERT_TRUE(picture.get_bitmap()->is_loaded());
    const platform::Surface& mask = *platform::bitmap_surface(picture.get_bitmap()->mask());
    ASSERT_EQ(mask.width(), 4);
    ASSERT_EQ(mask.height(), 2);
    EXPECT_EQ(mask.pixel(1, 1) & 0xFFFFFFu, black);
    EXPECT_EQ(mask.pixel(2, 0) & 0xFFFFFFu, white);
}

// The _1 file is a one-bit mask: black hides a pixel and white shows it, and no alpha is involved.
TEST_F(PictureTest, OneBitMaskHidesItsBlackPixels)
{
    write_bmp(path("ok.bmp"), {{white, green}});
    write_bmp(path("ok_1.bmp"), {{black, white}});
    const Picture picture(skin(), u"ok", false, 1);
    EXPECT_FALSE(picture.get_bitmap()->has_alpha());
    BackBuffer back(2, 1, blue);
    picture.draw(back.canvas(), {0, 0}, {2, 1});
    EXPECT_EQ(back.at(0, 0), blue);
    EXPECT_EQ(back.at(1, 0), green);
}

// An _8 file is a grey alpha mask, so has_alpha is true and pixels blend.
TEST_F(PictureTest, GreyMaskBlendsOverTheCanvas)
{
    write_bmp(path("ok.bmp"), {{red, green, white}});
    write_bmp(path("ok_8.bmp"), {{black, grey, white}});
    const Picture picture(skin(), u"ok", false, 1);
    EXPECT_TRUE(picture.get_bitmap()->has_alpha());
    BackBuffer back(3, 1, blue);
    picture.draw(back.canvas(), {0, 0}, {3, 1});
    EXPECT_EQ(back.at(0, 0), blue);
    // background + (128 x (foreground - background)) / 256 per channel, shifted right.
    EXPECT_EQ(back.at(1, 0), 0x007F7Fu);
    EXPECT_EQ(back.at(2, 0), white);
}

// With both masks present, _1 is used and has_alpha is false, so the grey mask causes no blending.
TEST_F(PictureTest, WithBothMasksTheOneBitMaskWins)
{
    write_bmp(path("ok.bmp"), {{white, green}});
    write_bmp(path("ok_1.bmp"), {{black, white}});
    write_bmp(path("ok_8.bmp"), {{grey, grey}});
    const Picture picture(skin(), u"ok", false, 1);
    EXPECT_FALSE(picture.get_bitmap()->has_alpha());
    BackBuffer back(2, 1, blue);
    picture.draw(back.canvas(), {0, 0}, {2, 1});
    EXPECT_EQ(back.at(0, 0), blue);
    EXPECT_EQ(back.at(1, 0), green);
}

// A loose ok.png one pixel wide exists in every case, so a width of 1 means the archive offered
// nothing matching and the loose file was used.
TEST_F(PictureTest, ArchiveMembersComeBeforeLooseFiles)
{
    write_png(path("ok.png"), solid(1, 1, red));
    struct Case {
        const char* what;
        std::vector<ZipMember> members;
        int width; // 0: not loaded
    };
    const std::vector<std::uint8_t> gif = fixture("transparent.gif");
    // Member names match regardless of case, and gif wins even when bmp comes first in the
    // archive. A damaged member leaves the picture unloaded rather than falling back to ok.png,
    // while an archive with no matching member falls through to it.
    const Case cases[] = {
        {"gif member", {{"other.bin", {1, 2, 3}}, {"ok.gif", gif}}, 4},
        {"gif member in other case", {{"OK.GIF", gif}}, 4},
        {"bmp member", {{"ok.bmp", bmp_bytes(solid(2, 2, green))}}, 2},
        {"gif before bmp", {{"ok.bmp", bmp_bytes(solid(2, 2, green))}, {"ok.gif", gif}}, 4},
        {"damaged gif member", {{"ok.gif", {'G', 'I', 'F', '8', '9', 'a', 0, 0}}}, 0},
        {"damaged bmp member", {{"ok.bmp", {'B', 'M', 1, 2}}}, 0},
        {"no member", {{"ko.gif", gif}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_archive(c.members);
        const Picture picture(skin(), u"ok", false, 1);
        EXPECT_EQ(picture.get_bitmap()->is_loaded(), c.width != 0);
        EXPECT_EQ(picture.get_bitmap()->width(), c.width);
    }
}

// One bit at a fixed position in the archive is flipped. The picture then fails to load, and the
// loose ok.png is not taken in its place.
TEST_F(PictureTest, AMemberFailingItsChecksumEndsTheSearch)
{
    write_png(path("ok.png"), solid(1, 1, red));
    std::vector<std::uint8_t> archive = stored_zip({{"ok.gif", fixture("transparent.gif")}});
    archive[30 + 6 + 20] ^= 0x01;
    write_bytes(path("test.skin"), archive);
    EXPECT_FALSE(Picture(skin(), u"ok", false, 1).get_bitmap()->is_loaded());
}

// Unlike archive members, a damaged or truncated loose file does not stop the search: the next
// extension is tried.
TEST_F(PictureTest, LooseFilesAreTriedInTheirOrder)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
        int width; // 0: not loaded
    };
    const std::vector<std::uint8_t> damaged = {'x', 'y', 'z'};
    const std::vector<std::uint8_t> png = fixture("rgb.png");
    // The first 60 bytes of a valid png: a file that begins correctly but ends early.
    const std::vector<std::uint8_t> cut_png(png.begin(), png.begin() + 60);
    const Case cases[] = {
        {"png before bmp", {{"ok.bmp", bmp_bytes(solid(2, 1, red))}}, 2},
        {"jpg last", {{"ok.jpg", fixture("solid.jpg")}}, 16},
        {"gif before jpg",
         {{"ok.gif", fixture("transparent.gif")}, {"ok.jpg", fixture("solid.jpg")}},
         4},
        {"damaged bmp moves on", {{"ok.bmp", damaged}, {"ok.jpg", fixture("solid.jpg")}}, 16},
        {"damaged png moves on", {{"ok.png", damaged}, {"ok.bmp", bmp_bytes(solid(2, 1, red))}}, 2},
        {"cut png moves on", {{"ok.png", cut_png}, {"ok.bmp", bmp_bytes(solid(2, 1, red))}}, 2},
        {"damaged png alone", {{"ok.png", damaged}}, 0},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All four candidates are removed before each case, so files from the previous case cannot
        // be found.
        for (const char* name : {"ok.png", "ok.bmp", "ok.gif", "ok.jpg"})
            std::filesystem::remove(path(name));
        for (const auto& [name, bytes] : c.files)
            write_bytes(path(name), bytes);
        const Picture picture(skin(), u"ok", false, 1);
        EXPECT_EQ(picture.get_bitmap()->is_loaded(), c.width != 0);
        EXPECT_EQ(picture.get_bitmap()->width(), c.width);
    }
}

// When the borders exceed the length, the first border loses half the excess rounded down and the
// second loses the rest, with neither going below 0. For 10, 10, 15 the excess is 5: 10-2 = 8 and
// 10-3 = 7. For 2, 20, 10 the excess is 12: the first can only drop to 0, so the second ends at
// 10. Borders that already fit are kept.
TEST(NineSliceTest, BordersTooLargeShrinkEvenly)
{
    struct Case {
        int first, second, length, fitted_first, fitted_second;
    };
    const Case cases[] = {
        {10, 10, 16, 8, 8}, {10, 10, 15, 8, 7}, {2, 20, 10, 0, 10}, {20, 2, 10, 10, 0},
        {3, 4, 10, 3, 4},   {5, 5, 10, 5, 5},   {1, 0, 0, 0, 0},    {4, 4, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const NineSlice::Borders fitted = NineSlice::fit_borders(c.first, c.second, c.length);
        EXPECT_EQ(fitted.first, c.fitted_first) << c.first << " " << c.second << " " << c.length;
        EXPECT_EQ(fitted.second, c.fitted_second) << c.first << " " << c.second << " " << c.length;
    }
}

// A picture one pixel high whose column x has the colour x.
PixelRows numbered_columns(int width)
{
    PixelRows rows(1);
    // The +1 keeps column 0 from being black, so each drawn column names its source uniquely.
    for (int x = 0; x < width; ++x)
        rows[0].push_back(std::uint32_t(x + 1) << 16);
    return rows;
}

// Width 20 with borders 10 and 10 drawn in 16: the borders fit to 8 and 8, showing source columns
// 0 to 7 and the right border's outer columns 12 to 19, with no middle. In 15 the right border
// shrinks to 7 (13 to 19). For 2 and 20 in 10, only the right border's outer columns 12 to 21
// remain.
TEST_F(PictureTest, ShrunkBordersShowTheirOuterColumns)
{
    struct Case {
        int image_width, left, right, drawn;
        std::vector<int> columns; // the source column shown at each destination column
    };
    const Case cases[] = {
        {20, 10, 10, 16, {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19}},
        {20, 10, 10, 15, {0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18, 19}},
        {22, 2, 20, 10, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        write_bmp(path("cols.bmp"), numbered_columns(c.image_width));
        Picture picture(skin(), u"cols", false, 1);
        // The four points are the outer left, inner left, inner right and outer right corners;
        // here the x values are 0, left, width - right and width.
        picture.set_points({0, 0}, {c.left, 0}, {c.image_width - c.right, 1}, {c.image_width, 1});
        // The buffer is one column wider on each side and drawing starts at x 1, so white at both
        // ends shows nothing was drawn outside the rectangle.
        BackBuffer back(c.drawn + 2, 1, white);
        picture.draw(back.canvas(), {1, 0}, {c.drawn, 1});
        EXPECT_EQ(back.at(0, 0), white);
        EXPECT_EQ(back.at(c.drawn + 1, 0), white);
        for (int i = 0; i < c.drawn; ++i)
            EXPECT_EQ(back.at(1 + i, 0), std::uint32_t(c.columns[std::size_t(i)] + 1) << 16) << i;
    }
}

TEST_F(PictureTest, MiddleIsTiledOrStretched)
{
    const std::uint32_t a = 0x110000, b = 0x220000, c = 0x330000, d = 0x440000;
    write_bmp(path("row.bmp"), {{a, b, c, d}});
    Picture picture(skin(), u"row", false, 1);
    // The points give one-pixel borders a and d and a two-pixel middle b c. Drawn 8 wide, the
    // middle spans 6 pixels: tiling repeats b c three times, and stretching spreads each source
    // column over 3.
    picture.set_points({0, 0}, {1, 0}, {3, 1}, {4, 1});
    struct Case {
        bool stretch;
        std::vector<std::uint32_t> expected;
    };
    for (const Case& k :
         {Case{false, {a, b, c, b, c, b, c, d}}, Case{true, {a, b, b, b, c, c, c, d}}}) {
        picture.set_stretch(k.stretch);
        BackBuffer back(8, 1, white);
        picture.draw(back.canvas(), {0, 0}, {8, 1});
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(back.at(x, 0), k.expected[std::size_t(x)]) << k.stretch << " " << x;
    }
}

TEST_F(PictureTest, SizeZeroOrLessDrawsNothing)
{
    write_bmp(path("ok.bmp"), solid(2, 2, red));
    const Picture picture(skin(), u"ok", false, 1);
    // A width or height of zero or less draws nothing, and neither does a default Picture or one
    // whose image is missing.
    for (const Size size : {Size{0, 5}, Size{5, 0}, Size{-1, 5}, Size{5, -3}}) {
        BackBuffer back(6, 6, white);
        picture.draw(back.canvas(), {1, 1}, size);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(back.at(x, y), white);
    }
    BackBuffer back(6, 6, white);
    Picture().draw(back.canvas(), {0, 0}, {6, 6});
    Picture(skin(), u"missing", false, 1).draw(back.canvas(), {0, 0}, {6, 6});
    EXPECT_EQ(back.at(3, 3), white);
}

// A 3x3 frame: grey border, centre (10, 20, 30).
const std::uint32_t centre = 0x0A141E;
const PixelRows frame = {{grey, grey, grey}, {grey, centre, grey}, {grey, grey, grey}};

// Every pixel of the drawn rectangle is checked, grey within border of any edge and centre
// elsewhere; ASSERT stops at the first wrong pixel.
void expect_frame(BackBuffer& back, Point position, Size size, int border)
{
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const bool inside =
                x >= border && y >= border && x < size.x - border && y < size.y - border;
            ASSERT_EQ(back.at(position.x + x, position.y + y), inside ? centre : grey)
                << x << "," << y;
        }
}

TEST_F(PictureTest, SinglePixelCentreFillsWithItsExactColour)
{
    write_bmp(path("frame.bmp"), frame);
    Picture picture(skin(), u"frame", false, 1);
    // One-pixel borders around a 1x1 centre, so the centre must fill with exactly that colour.
    // Size 2x2 leaves no centre at all, and 41x7 tests uneven spans.
    picture.set_points({0, 0}, {1, 1}, {2, 2}, {3, 3});
    for (const Size size : {Size{20, 15}, Size{3, 3}, Size{2, 2}, Size{41, 7}}) {
        BackBuffer back(45, 20, white);
        picture.draw(back.canvas(), {2, 3}, size);
        expect_frame(back, {2, 3}, size, 1);
        // The pixel left of the rectangle and the one just past its bottom-right corner stay
        // white.
        EXPECT_EQ(back.at(1, 3), white);
        EXPECT_EQ(back.at(2 + size.x, 3 + size.y - 1), white);
    }
}

TEST_F(PictureTest, SinglePixelCentreIsExactInTheAlphaPathToo)
{
    write_bmp(path("frame.bmp"), frame);
    // An all-white _8 mask sends drawing through the alpha path while leaving every pixel opaque,
    // so the result must match the plain frame on any background.
    write_bmp(path("frame_8.bmp"), solid(3, 3, white));
    Picture picture(skin(), u"frame", false, 1);
    ASSERT_TRUE(picture.get_bitmap()->has_alpha());
    picture.set_points({0, 0}, {1, 1}, {2, 2}, {3, 3});
    for (const std::uint32_t background : {white, black, blue}) {
        BackBuffer back(30, 30, background);
        picture.draw(back.canvas(), {4, 5}, {20, 15});
        expect_frame(back, {4, 5}, {20, 15}, 1);
        EXPECT_EQ(back.at(3, 5), background);
    }
}

TEST_F(PictureTest, SingleColourStripsAtScaleTwo)
{
    write_bmp(path("frame.bmp"), frame);
    Picture picture(skin(), u"frame", false, 2);
    // At scale 2 the points are in doubled units (0, 2, 4, 6), the 3x3 frame becomes 6x6, and the
    // drawn border is 2 pixels wide.
    picture.set_points({0, 0}, {2, 2}, {4, 4}, {6, 6});
    BackBuffer back(12, 12, white);
    picture.draw(back.canvas(), {1, 1}, {10, 10});
    expect_frame(back, {1, 1}, {10, 10}, 2);
}

TEST_F(PictureTest, SingleColourStripsFollowTheMask)
{
    // Left edge masked out, right edge shown, top edge masked out, bottom edge and centre shown.
    write_bmp(path("frame.bmp"),
              {{green, white, green}, {white, centre, red}, {green, green, green}});
    // Mask row 0 hides the top edge's middle pixel, and row 1 hides the left edge's middle pixel.
    // The corners, right edge, bottom edge and centre stay shown.
    write_bmp(path("frame_1.bmp"),
              {{white, black, white}, {black, white, white}, {white, white, white}});
    Picture picture(skin(), u"frame", false, 1);
    picture.set_points({0, 0}, {1, 1}, {2, 2}, {3, 3});
    BackBuffer back(6, 6, blue);
    picture.draw(back.canvas(), {0, 0}, {6, 6});
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(back.at(0, i), blue) << i;
        EXPECT_EQ(back.at(5, i), red) << i;
        EXPECT_EQ(back.at(i, 0), blue) << i;
        EXPECT_EQ(back.at(i, 5), green) << i;
    }
    // The top-left corner is shown because its mask pixel is white, even though both edges next to
    // it are masked.
    EXPECT_EQ(back.at(0, 0), green);
    EXPECT_EQ(back.at(2, 3), centre);
}

TEST(PictureMapping, PointsMapToTheirSource)
{
    struct Case {
        int coordinate;
        bool stretch;
        int source;
    };
    // Points 10, 12, 16, 19 (L 2, middle 4, R 3) drawn over [100, 120).
    const Case cases[] = {
        {99, false, -1},
        {120, false, -1},
        {100, false, 10},
        {102, false, 12},
        {103, false, 13},
        {106, false, 12},
        {107, false, 13},
        {116, false, 14},
        {117, false, 16},
        {119, false, 18},
        {103, true, 12},
        {110, true, 12 + 8 * 4 / 15},
        {116, true, 12 + 14 * 4 / 15},
        {117, true, 16},
        {102, true, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Picture::map_point_to_source(c.coordinate, 10, 12, 16, 19, 100, 120, c.stretch),
                  c.source)
            << c.coordinate << " " << c.stretch;
    // Points 0, 2, 2, 4 leave an empty middle over [0, 10); a point inside it maps to 2.
    EXPECT_EQ(Picture::map_point_to_source(5, 0, 2, 2, 4, 0, 10, false), 2);
}

TEST_F(PictureTest, TransparencyFollowsTheMaskWherePointsLand)
{
    // A default Picture is transparent everywhere.
    EXPECT_TRUE(Picture().is_transparent_at({0, 0}, {0, 0}, {10, 10}));

    write_bmp(path("plain.bmp"), solid(2, 2, red));
    const Picture plain(skin(), u"plain", false, 1);
    // Drawn at 10,10 with size 4, the plain image is opaque from 10 to 13 inclusive. x 14, y 14
    // and x 9 fall outside the rectangle and count as transparent.
    EXPECT_FALSE(plain.is_transparent_at({13, 13}, {10, 10}, {4, 4}));
    EXPECT_FALSE(plain.is_transparent_at({10, 10}, {10, 10}, {4, 4}));
    EXPECT_TRUE(plain.is_transparent_at({14, 12}, {10, 10}, {4, 4}));
    EXPECT_TRUE(plain.is_transparent_at({9, 12}, {10, 10}, {4, 4}));
    EXPECT_TRUE(plain.is_transparent_at({12, 14}, {10, 10}, {4, 4}));

    const Picture missing(skin(), u"missing", false, 1);
    // A missing image is still opaque inside its rectangle and transparent outside it.
    EXPECT_FALSE(missing.is_transparent_at({1, 1}, {0, 0}, {4, 4}));
    EXPECT_TRUE(missing.is_transparent_at({4, 1}, {0, 0}, {4, 4}));

    write_bmp(path("masked.bmp"), {{white, green}});
    write_bmp(path("masked_1.bmp"), {{black, white}});
    Picture masked(skin(), u"masked", false, 1);
    // The mask is black then white. Tiled over 4 pixels it alternates; stretched, each mask pixel
    // covers half the width.
    const std::vector<bool> tiled = {true, false, true, false};
    const std::vector<bool> stretched = {true, true, false, false};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(masked.is_transparent_at({x, 0}, {0, 0}, {4, 1}), tiled[std::size_t(x)]) << x;
    masked.set_stretch(true);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(masked.is_transparent_at({x, 0}, {0, 0}, {4, 1}), stretched[std::size_t(x)]) << x;
}

TEST_F(PictureTest, BitmapsAreSharedByKeyAndTheCacheEndsWithTheLastPicture)
{
    // No cache exists until a picture does.
    EXPECT_EQ(BitmapCache::instance(), nullptr);
    write_png(path("ok.png"), solid(2, 2, red));
    std::filesystem::create_directory(path("other"));
    write_bytes(path("other/test.skin"), {'s'});
    write_png(path("other/ok.png"), solid(3, 3, green));
    {
        const Picture first(skin(), u"ok", false, 1);
        // The third argument is not part of the key, so both pictures share one bitmap; skin path
        // and scale are part of it.
        const Picture second(skin(), u"ok", true, 1);
        EXPECT_EQ(first.get_bitmap(), second.get_bitmap());
        const Picture other_skin(path("other/test.skin").u16string(), u"ok", false, 1);
        EXPECT_NE(other_skin.get_bitmap(), first.get_bitmap());
        EXPECT_EQ(other_skin.get_bitmap()->width(), 3);
        const Picture other_scale(skin(), u"ok", false, 2);
        EXPECT_NE(other_scale.get_bitmap(), first.get_bitmap());
        const Picture failed(skin(), u"nothing", false, 1);
        // A failed load is cached too, so the same missing name shares one unloaded bitmap. The
        // four entries are ok at scale 1, the other skin, ok at scale 2 and nothing.
        const Picture failed_again(skin(), u"nothing", false, 1);
        EXPECT_EQ(failed.get_bitmap(), failed_again.get_bitmap());
        EXPECT_FALSE(failed.get_bitmap()->is_loaded());
        EXPECT_EQ(BitmapCache::instance()->size(), 4u);

        Picture copy = first;
        const Picture& same = copy;
        // Copying, self-assignment and reassignment share existing entries without adding any. A
        // moved-from picture returns nullptr.
        copy = same;
        EXPECT_EQ(copy.get_bitmap(), first.get_bitmap());
        Picture assigned;
        assigned = other_skin;
        assigned = first;
        EXPECT_EQ(assigned.get_bitmap(), first.get_bitmap());
        Picture moved = std::move(assigned);
        EXPECT_EQ(moved.get_bitmap(), first.get_bitmap());
        EXPECT_EQ(assigned.get_bitmap(), nullptr);
        EXPECT_EQ(BitmapCache::instance()->size(), 4u);
    }
    // Destroying the last picture deletes the cache itself.
    EXPECT_EQ(BitmapCache::instance(), nullptr);

    // The entry went with its pictures: a new picture loads the file again.
    write_png(path("ok.png"), solid(5, 1, red));
    // The temporary picture recreates the cache, loads the changed file and deletes the cache
    // again when it is destroyed.
    EXPECT_EQ(Picture(skin(), u"ok", false, 1).get_bitmap()->width(), 5);
    EXPECT_EQ(BitmapCache::instance(), nullptr);
}

TEST_F(PictureTest, AnEntryLivesWhileAnyPictureRefersToIt)
{
    write_png(path("ok.png"), solid(2, 2, red));
    // A default Picture also keeps the cache alive: after the inner block the cache exists but
    // holds no entries.
    const Picture keeper;
    const Bitmap* shared = nullptr;
    {
        const Picture first(skin(), u"ok", false, 1);
        shared = first.get_bitmap();
        const Picture copy = first;
        EXPECT_EQ(BitmapCache::instance()->size(), 1u);
    }
    EXPECT_EQ(BitmapCache::instance()->size(), 0u);
    // shared is only compared with nullptr here; it is never dereferenced after its pictures are
    // gone.
    EXPECT_NE(shared, nullptr);
}

TEST_F(PictureTest, NamesLeavingTheSkinFolderAreRefused)
{
    // Each refused name would otherwise reach an existing file. ../ok, ..\ok and the absolute path
    // lead to the loose ok.png beside the parent skin, and ".." plus ".png" names skins/..png.
    std::filesystem::create_directory(path("skins"));
    write_bytes(path("skins/test.skin"), {'s'});
    write_png(path("skins/ok.png"), solid(1, 1, red));
    write_png(path("ok.png"), solid(1, 1, red));
    write_png(path("skins/..png"), solid(1, 1, red));
    write_archive({{"ok.gif", fixture("transparent.gif")}});
    const std::u16string archive = path("skins/test.skin").u16string();
    EXPECT_TRUE(Picture(archive, u"ok", false, 1).get_bitmap()->is_loaded());
    const std::u16string absolute = path("ok").u16string();
    // The last name holds an embedded NUL after "ok", and is refused rather than cut short to the
    // valid ok.
    for (const std::u16string& name :
         {std::u16string(u"../ok"), std::u16string(u"..\\ok"), absolute, std::u16string(u""),
          std::u16string(u"."), std::u16string(u".."), std::u16string(u"sub/ok"),
          std::u16string(u"%app_path%"), std::u16string(u"ok\0x", 4)}) {
        const Picture picture(archive, name, false, 1);
        EXPECT_FALSE(picture.get_bitmap()->is_loaded());
    }
}

TEST_F(PictureTest, SurfaceFromAPictureCarriesTheMaskAsAlpha)
{
    write_bmp(path("ok.bmp"), {{red, green, white}});
    write_bmp(path("ok_8.bmp"), {{black, grey, white}});
    write_bmp(path("plain.bmp"), {{red, green}});
    // Pixels come out as 0xAARRGGBB with alpha taken from the _8 mask (black 0, grey 0x80, white
    // 0xFF) and colours kept at full strength.
    const DibSurface blended(Picture(skin(), u"ok", false, 1), {3, 1});
    EXPECT_EQ(blended.row(0)[0], 0x00FF0000u);
    EXPECT_EQ(blended.row(0)[1], 0x8000FF00u);
    EXPECT_EQ(blended.row(0)[2], 0xFFFFFFFFu);
    const DibSurface plain(Picture(skin(), u"plain", false, 1), {2, 1});
    // Without a mask, every pixel gets alpha 0xFF.
    EXPECT_EQ(plain.row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(plain.row(0)[1], 0xFF00FF00u);
    write_bmp(path("masked.bmp"), {{white, green}});
    write_bmp(path("masked_1.bmp"), {{black, white}});
    const DibSurface masked(Picture(skin(), u"masked", false, 1), {2, 1});
    // With a one-bit mask, a hidden pixel gets alpha 0 and a shown one 0xFF.
    EXPECT_EQ(masked.row(0)[0], 0x00FFFFFFu);
    EXPECT_EQ(masked.row(0)[1], 0xFF00FF00u);
}

// The log lines of loading and drawing, with the process log switched on into the test folder.
class PictureLogTest : public PictureTest {
protected:
    // The app path points into the test folder, so the log is written there, and logging is
    // switched on through the registry value.
    PictureLogTest()
    {
        platform::set_app_path_for_tests(folder_.wide());
        set_log(1);
    }
    // Logging is switched off first and the app path reset last.
    ~PictureLogTest() override
    {
        set_log(0);
        os::log();
        platform::set_app_path_for_tests(u"");
    }
    static void set_log(std::uint32_t value)
    {
        // A failed registry write is reported, but the test goes on.
        EXPECT_TRUE(
            os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", value));
    }
    static std::u16string log_text()
    {
        // The log is flushed before reading so the lines just written are in the text.
        os::log().flush();
        return test_support::log_text();
    }
};

TEST_F(PictureLogTest, LoadingAndDrawingWriteTheirLines)
{
    // A 2x2 image with its _1 mask, loaded at scale 2, runs the archive load and the enlargement
    // together.
    write_archive(
        {{"ok.bmp", bmp_bytes(solid(2, 2, white))}, {"ok_1.bmp", bmp_bytes(solid(2, 2, white))}});
    {
        Picture picture(skin(), u"ok", false, 2);
        ASSERT_TRUE(picture.get_bitmap()->is_loaded());
        picture.set_points({0, 0}, {1, 1}, {3, 3}, {4, 4});
        BackBuffer back(8, 8, black);
        picture.draw(back.canvas(), {0, 0}, {8, 8});
        const Picture refused(skin(), u"../ok", false, 1);
        EXPECT_TRUE(refused.get_bitmap() == nullptr || !refused.get_bitmap()->is_loaded());
    }
    const std::u16string text = log_text();
    // Only the presence of each line is checked, in any order and among other lines.
    for (const std::u16string line :
         {u"load_zipped_image: ok.bmp - 24\n", u"load_zipped_image: ok_1.bmp - 24\n",
          u"bmp: Width=2 Height=2 bmBitsPixel=32 bmPlanes=1\n",
          u"bitmap_info_a: bmBitsPixel=32 bmPlanes=1\n"})
        EXPECT_NE(text.find(line), std::u16string::npos) << std::string(line.begin(), line.end());
    EXPECT_NE(text.find(u"../ok"), std::u16string::npos); // the refused name, for the skin's maker

    write_bmp(path("frame.bmp"), frame);
    // The loose frame's mask hides only the top edge's middle pixel. Drawing logs one ffill line
    // for a hidden mask pixel (0) and one for a shown one (16777215, which is 0xFFFFFF).
    write_bmp(path("frame_1.bmp"),
              {{white, black, white}, {white, white, white}, {white, white, white}});
    write_archive({});
    Picture picture(skin(), u"frame", false, 1);
    picture.set_points({0, 0}, {1, 1}, {2, 2}, {3, 3});
    BackBuffer back(5, 5, black);
    picture.draw(back.canvas(), {0, 0}, {5, 5});
    const std::u16string after = log_text();
    EXPECT_NE(after.find(u"ffill: mask_pix=0\n"), std::u16string::npos);
    EXPECT_NE(after.find(u"ffill: mask_pix=16777215\n"), std::u16string::npos);
}

} // namespace
