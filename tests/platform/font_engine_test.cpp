/*
 * Tests the font engine in its two backends. With fixed-metric fonts every measure follows the em
 * size (for example em 10 gives advance 5), so the tests compare exact pixels. With the scalable
 * backend they check only bounds, order, additivity, fallback and repeatable output. Drawing goes
 * onto a surface filled with a paper colour whose alpha is 0x80, and ink is found as the pixels
 * that differ from it. The fixture picks the backend in SetUp and deletes, in TearDown, every font
 * created through font().
 */
#include "platform/font/font_engine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::FontHandle;
using platform::LogicalFont;
using platform::Rect;
using platform::Surface;

// Paper carries alpha 0x80 so the tests can see that text keeps the surface's alpha instead of
// writing its own.
constexpr std::uint32_t paper = platform::bgra(250, 250, 250, 0x80);
constexpr platform::ColorRef black = platform::rgb(0, 0, 0);

// A negative height asks for that em size; metrics.height then equals the em.
LogicalFont em_font(int em, int weight = platform::FW_NORMAL, std::u16string face = u"Tahoma")
{
    return LogicalFont{-em, weight, false, false, std::move(face)};
}

LogicalFont sized(int height)
{
    LogicalFont logical;
    logical.height = height;
    return logical;
}

Surface paper_surface(int width, int height)
{
    Surface surface(width, height);
    surface.fill(paper);
    return surface;
}

// The bounding box of the pixels that differ from the paper; empty when none do.
Rect ink_box(const Surface& surface)
{
    // The box starts inverted (left at the width, right at 0), so the first inked pixel sets all
    // four edges; if nothing is inked it stays empty and Rect{} is returned.
    Rect box{surface.width(), surface.height(), 0, 0};
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            if (surface.pixel(x, y) != paper) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box.empty() ? Rect{} : box;
}

int inked_pixels(const Surface& surface)
{
    int count = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            count += surface.pixel(x, y) != paper;
    return count;
}

class FixedFontTest : public ::testing::Test {
protected:
    // Each test picks its backend before creating fonts; FreeTypeFontTest overrides this to turn
    // fixed metrics off.
    void SetUp() override { platform::use_fixed_metric_fonts(true); }
    void TearDown() override
    {
        // Fonts made through font() are deleted here, so a failing ASSERT does not leak them.
        for (FontHandle font : fonts_)
            platform::delete_font(font);
    }
    FontHandle font(const LogicalFont& logical)
    {
        FontHandle handle = platform::create_font(logical);
        fonts_.push_back(handle);
        return handle;
    }

private:
    std::vector<FontHandle> fonts_;
};

TEST_F(FixedFontTest, MeasuresAreExactForEverySize)
{
    struct Case {
        int em;
        int advance;
        int ascent;
    } cases[] = {{16, 8, 13}, {13, 7, 11}, {32, 16, 26}, {12, 6, 10}, {1, 1, 1}};
    for (const Case& c : cases) {
        FontHandle handle = font(em_font(c.em));
        ASSERT_NE(handle, FontHandle::none) << c.em;
        platform::FontMetrics metrics = platform::font_metrics(handle);
        EXPECT_EQ(metrics.height, c.em);
        EXPECT_EQ(metrics.ascent, c.ascent) << c.em;
        EXPECT_EQ(metrics.ascent + metrics.descent, c.em);
        EXPECT_EQ(platform::text_advance(handle, u"abc"), 3 * c.advance) << c.em;
        // A blank takes a full advance, so "a b" is as wide as "abc".
        EXPECT_EQ(platform::text_advance(handle, u"a b"), 3 * c.advance) << c.em;
    }
}

TEST_F(FixedFontTest, SurrogatePairsAreOneCharacterAndControlsTakeNoRoom)
{
    FontHandle handle = font(em_font(10));
    // At em 10 each character advances 5: "a", the surrogate pair as one character, and "b" give 3
    // × 5 = 15.
    EXPECT_EQ(platform::text_advance(handle, u"a\U0001F600b"), 15);
    EXPECT_EQ(platform::text_advance(handle, u"a\xD83D"), 10); // lone high surrogate at the end
    EXPECT_EQ(platform::text_advance(handle, u"\xDE00z"), 10); // lone low surrogate
    // Tab, carriage return, line feed and DEL add nothing, so only "a" and "b" count: 10.
    EXPECT_EQ(platform::text_advance(handle, u"a\tb\r\n\x7F"), 10);
    EXPECT_EQ(platform::text_advance(handle, u""), 0);
}

TEST_F(FixedFontTest, BoxesLandOnExactPixelsAndKeepAlpha)
{
    FontHandle handle = font(em_font(10)); // advance 5, box 4 wide, rows 2 to 7 of the line
    Surface surface = paper_surface(30, 20);
    int advance = platform::render_text(handle, surface, Rect{0, 0, 30, 20}, 3, 4, u"a b",
                                        platform::rgb(10, 20, 30));
    // Three advances of 5 give 15, blank included.
    EXPECT_EQ(advance, 15);
    // Boxes start at x 3 and 13, and rows 2 to 7 of a line drawn at y 4 become rows 6 to 11, so
    // the ink spans {3, 6, 17, 12}.
    EXPECT_EQ(ink_box(surface), (Rect{3, 6, 17, 12}));
    // Two inked boxes of 4 × 6 pixels; the blank draws nothing.
    EXPECT_EQ(inked_pixels(surface), 2 * 4 * 6);
    // The text's colour is written with the paper's alpha 0x80, not with full opacity.
    EXPECT_EQ(surface.pixel(3, 6), platform::bgra(10, 20, 30, 0x80));
    EXPECT_EQ(surface.pixel(7, 6), paper);  // the gap after the box
    EXPECT_EQ(surface.pixel(10, 8), paper); // the blank
    EXPECT_EQ(surface.pixel(13, 11), platform::bgra(10, 20, 30, 0x80));
}

TEST_F(FixedFontTest, NothingIsDrawnOutsideTheClipOrTheSurface)
{
    FontHandle handle = font(em_font(10));
    Surface surface = paper_surface(20, 20);
    // Four boxes would reach x 23, but the ink stops exactly at the clip {4, 7, 12, 9}.
    platform::render_text(handle, surface, Rect{4, 7, 12, 9}, 3, 4, u"aaaa", black);
    EXPECT_EQ(ink_box(surface), (Rect{4, 7, 12, 9}));
    Surface edge = paper_surface(8, 8);
    // Rows 2 to 7 from y -4 fall on -2 to 3, so only rows 0 to 3 land on the 8 × 8 surface.
    platform::render_text(handle, edge, Rect{-100, -100, 100, 100}, -3, -4, u"aaaa", black);
    EXPECT_EQ(ink_box(edge), (Rect{0, 0, 8, 4})); // boxes at -3, 2 and 7
}

TEST_F(FixedFontTest, UnderlineRunsUnderTheWholeText)
{
    LogicalFont logical = em_font(16);
    logical.underline = true;
    FontHandle handle = font(logical);
    Surface surface = paper_surface(40, 20);
    platform::render_text(handle, surface, Rect{0, 0, 40, 20}, 0, 0, u"a a", black);
    // At em 16 "a a" is 3 × 8 = 24 pixels wide; row 14 is inked across all of them, the blank
    // included.
    for (int x = 0; x < 24; ++x)
        EXPECT_NE(surface.pixel(x, 14), paper) << x;
    EXPECT_EQ(surface.pixel(24, 14), paper);
    // x 10 lies inside the blank, so row 15 staying paper shows the underline is a single row.
    EXPECT_EQ(surface.pixel(10, 15), paper);
}

TEST_F(FixedFontTest, BadSizesAndHandlesFailSafely)
{
    // Sizes above max_font_em, and the extreme ints (int min cannot be negated), give
    // FontHandle::none instead of a font.
    EXPECT_EQ(platform::create_font(em_font(platform::max_font_em + 1)), FontHandle::none);
    EXPECT_EQ(platform::create_font(sized(std::numeric_limits<int>::min())), FontHandle::none);
    EXPECT_EQ(platform::create_font(sized(std::numeric_limits<int>::max())), FontHandle::none);
    // delete_font refuses none, unknown handles and the stock font, and returns true only once for
    // a real font.
    EXPECT_FALSE(platform::delete_font(FontHandle::none));
    EXPECT_FALSE(platform::delete_font(FontHandle(0x7FFFFFF0)));
    EXPECT_FALSE(platform::delete_font(platform::stock_font()));
    FontHandle handle = platform::create_font(em_font(10));
    EXPECT_TRUE(platform::delete_font(handle));
    EXPECT_FALSE(platform::delete_font(handle));
    LogicalFont out;
    // A deleted handle can no longer be read back.
    EXPECT_FALSE(platform::get_logical_font(handle, out));
    // A dead handle measures and draws as the stock font.
    EXPECT_EQ(platform::font_metrics(handle), platform::font_metrics(platform::stock_font()));
}

TEST_F(FixedFontTest, LogicalFontReadsBack)
{
    LogicalFont logical{-13, platform::FW_BOLD, true, true, u"Courier New"};
    FontHandle handle = font(logical);
    LogicalFont out;
    ASSERT_TRUE(platform::get_logical_font(handle, out));
    // Every field of the logical font, face name included, comes back unchanged.
    EXPECT_EQ(out, logical);
}

TEST_F(FixedFontTest, DefaultAndCellHeights)
{
    // Height 0 takes the default 16, the same as the stock font; a positive height becomes the
    // line height as given.
    EXPECT_EQ(platform::font_metrics(font(sized(0))).height, 16);
    EXPECT_EQ(platform::font_metrics(font(sized(20))).height, 20);
    EXPECT_EQ(platform::font_metrics(platform::stock_font()).height, 16);
}

class FreeTypeFontTest : public FixedFontTest {
protected:
    void SetUp() override { platform::use_fixed_metric_fonts(false); }
};

TEST_F(FreeTypeFontTest, SansFaceDrawsInsideTheClipOnly)
{
    FontHandle handle = font(em_font(16));
    ASSERT_NE(handle, FontHandle::none);
    platform::FontMetrics metrics = platform::font_metrics(handle);
    // The scalable face's line height is only bounded, here between 16 and 24, not exact.
    EXPECT_GE(metrics.height, 16);
    EXPECT_LE(metrics.height, 24);
    Surface surface = paper_surface(100, 40);
    int advance =
        platform::render_text(handle, surface, Rect{10, 5, 60, 30}, 12, 6, u"Speed km/h", black);
    EXPECT_GT(advance, 40);
    Rect box = ink_box(surface);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, 10);
    EXPECT_GE(box.top, 6);
    EXPECT_LE(box.right, 60);
    EXPECT_LE(box.bottom, 30);
    // Anti-aliased ink keeps the paper's alpha 0x80 too.
    EXPECT_EQ(platform::alpha_of(surface.pixel(box.left, box.top)), 0x80);
}

TEST_F(FreeTypeFontTest, BoldIsWiderAndAdvancesAreWholeAndAdditive)
{
    FontHandle regular = font(em_font(16));
    FontHandle bold = font(em_font(16, platform::FW_BOLD));
    std::u16string text = u"Distance 12.5 km";
    EXPECT_GT(platform::text_advance(bold, text), platform::text_advance(regular, text));
    // Advances are whole pixels that simply add up: no pair adjustment between "A" and "V" changes
    // the total.
    EXPECT_EQ(platform::text_advance(regular, u"AVA"),
              platform::text_advance(regular, u"A") * 2 + platform::text_advance(regular, u"V"));
}

TEST_F(FreeTypeFontTest, UnknownFacesFallBackAndStylesChangeTheInk)
{
    // Unknown and empty face names still give a usable font, one that measures text.
    FontHandle unknown = font(em_font(16, platform::FW_NORMAL, u"No Such Face 1234"));
    FontHandle empty = font(em_font(16, platform::FW_NORMAL, u""));
    ASSERT_NE(unknown, FontHandle::none);
    ASSERT_NE(empty, FontHandle::none);
    EXPECT_GT(platform::text_advance(unknown, u"abc"), 0);
    LogicalFont italic = em_font(16);
    italic.italic = true;
    Surface upright = paper_surface(60, 30);
    Surface slanted = paper_surface(60, 30);
    platform::render_text(font(em_font(16)), upright, Rect{0, 0, 60, 30}, 2, 2, u"Il", black);
    platform::render_text(font(italic), slanted, Rect{0, 0, 60, 30}, 2, 2, u"Il", black);
    // Italic must change the drawn pixels of "Il" compared with upright.
    EXPECT_FALSE(upright == slanted);
}

TEST_F(FreeTypeFontTest, RenderingTheSameTextTwiceGivesTheSamePixels)
{
    FontHandle handle = font(em_font(13));
    Surface first = paper_surface(80, 20);
    Surface second = paper_surface(80, 20);
    platform::render_text(handle, first, Rect{0, 0, 80, 20}, 0, 0, u"Hello \u2026", black);
    platform::render_text(handle, second, Rect{0, 0, 80, 20}, 0, 0, u"Hello \u2026", black);
    // Drawing the same text twice, the second time with its glyphs already cached, must give
    // identical pixels.
    EXPECT_TRUE(first == second);
    EXPECT_GT(inked_pixels(first), 20);
}

// The sans face has no CJK: before the fallback, every such character was the same box.
TEST_F(FreeTypeFontTest, CharactersTheFaceLacksComeFromAnInstalledFaceThatHasThem)
{
    const std::u16string unassigned = u"\u0378"; // no face has it: the face's own box
    // Regular, bold and a smaller size each take their own path to the fallback face.
    for (const LogicalFont& logical : {em_font(16), em_font(16, platform::FW_BOLD), em_font(11)}) {
        SCOPED_TRACE(testing::Message()
                     << "em " << -logical.height << ", weight " << logical.weight);
        FontHandle handle = font(logical);
        const platform::FontMetrics metrics = platform::font_metrics(handle);
        const auto drawn = [&](const std::u16string& text) {
            Surface surface = paper_surface(60, 30);
            // For each text, the advance render_text returns must equal text_advance.
            EXPECT_EQ(platform::render_text(handle, surface, Rect{0, 0, 60, 30}, 2, 2, text, black),
                      platform::text_advance(handle, text));
            return surface;
        };
        const Surface ni = drawn(u"\u65E5");
        const Surface hon = drawn(u"\u672C");
        const Surface box = drawn(unassigned);
        // The two CJK characters must differ from each other and from the box of a character no
        // face has.
        EXPECT_FALSE(ni == hon);
        EXPECT_FALSE(ni == box);
        EXPECT_FALSE(hon == box);
        EXPECT_GT(inked_pixels(ni), 10);
        // On the line's own baseline and within its measures.
        const Rect ink = ink_box(ni);
        // Fallback glyphs sit on the line's own baseline, inside the font's height.
        EXPECT_GE(ink.top, 2);
        EXPECT_LE(ink.bottom, 2 + metrics.height);
        // Using a fallback face must not change the font's own metrics.
        EXPECT_EQ(platform::font_metrics(handle), metrics);
        // Fallback advances add up like any others.
        EXPECT_EQ(platform::text_advance(handle, u"\u65E5\u672C"),
                  platform::text_advance(handle, u"\u65E5") +
                      platform::text_advance(handle, u"\u672C"));
    }
}

} // namespace
