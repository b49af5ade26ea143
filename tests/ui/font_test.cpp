/*
 * Exercises the font layer from description text to pixels. Descriptions are parsed, ordered and
 * turned into logical fonts; Font handles share reference-counted entries in a FontCache singleton
 * that exists only while some Font, even an empty one, is alive. Drawing tests render onto an 80
 * by 40 DIB surface with fixed-metric fonts, so every glyph is a predictable box; other tests
 * cover ellipsis cutting, the log lines font creation writes, and the wait cursor. Every test on
 * the FontTest fixture must release all its Fonts, because the fixture requires the cache to be
 * gone both before and after.
 */
#include "ui/font/font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "base/os/log.h"
#include "base/os/registry.h"
#include "platform/files/special_folders.h"
#include "platform/font/font_engine.h"
#include "platform/gdi/text_cuts.h"
#include "platform/text/utf8.h"
#include "tests/support/log_reader.h"
#include "tests/support/scratch_folder.h"
#include "ui/draw/canvas.h"
#include "ui/draw/dib_surface.h"
#include "ui/draw/wait_cursor.h"
#include "ui/font/font_cache.h"
#include "ui/font/font_description.h"
#include "ui/font/font_rep.h"

namespace {

using vestro::Font;
using vestro::FontCache;
using vestro::FontDescription;

// Starts from the default description for the scale, 12 0 0 0 Tahoma as the empty-text case shows,
// and overlays whatever the parser reads; the parser's success flag is dropped.
FontDescription parsed(std::u16string_view text, int scale = 1)
{
    FontDescription description = vestro::default_font_description(scale);
    vestro::parse_font_description(description, text);
    return description;
}

// A failed lookup counts as a test failure but still returns a default-constructed LogicalFont, so
// the caller's comparison fails as well.
platform::LogicalFont logical_of(const Font& font)
{
    platform::LogicalFont logical;
    EXPECT_TRUE(platform::get_logical_font(font.platform_font(), logical));
    return logical;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixed metrics make each character an 8-pixel cell holding a 7-wide box, which the
        // drawing expectations depend on.
        platform::use_fixed_metric_fonts(true);
        // A Font left alive by an earlier test would keep the cache and spoil the counts, so the
        // test stops here.
        ASSERT_EQ(FontCache::instance(), nullptr);
    }
    void TearDown() override { EXPECT_EQ(FontCache::instance(), nullptr); }
};

// ---- Description texts -----------------------------------------------------------------------

TEST(FontDescriptionTest, ParsesEveryFieldOrStopsAtTheFirstThatFails)
{
    // Flags are normalised to 0 or 1 (5, -1 and +2 all become 1), and a signed height is kept as
    // written. Blanks before each field are skipped, but the face keeps its inner and trailing
    // blanks. Four numbers with no face still complete, with an empty face. When parsing stops
    // early, fields after the failure keep their defaults, except that a non-numeric height reads
    // as 0.
    struct Case {
        std::u16string text;
        bool complete;
        int height;
        int bold, italic, underline;
        std::u16string face;
    } cases[] = {
        {u"12 0 0 0 Tahoma", true, 12, 0, 0, 0, u"Tahoma"},
        {u"14 1 0 0 Tahoma", true, 14, 1, 0, 0, u"Tahoma"},
        {u"9 1 1 1 Courier New", true, 9, 1, 1, 1, u"Courier New"},
        {u"10 5 -1 0 Arial", true, 10, 1, 1, 0, u"Arial"},
        {u"  -3 +2 0 0 \t Big  Face  ", true, -3, 1, 0, 0, u"Big  Face  "},
        {u"14", false, 14, 0, 0, 0, u"Tahoma"},
        {u"14 1", false, 14, 1, 0, 0, u"Tahoma"},
        {u"14 1 0 0", true, 14, 1, 0, 0, u""},
        {u"14 1 0 0   ", true, 14, 1, 0, 0, u""},
        {u"", false, 12, 0, 0, 0, u"Tahoma"},
        {u"Tahoma", false, 0, 0, 0, 0, u"Tahoma"},
        {u"14 x 0 0 Tahoma", false, 14, 0, 0, 0, u"Tahoma"},
    };
    for (const Case& c : cases) {
        FontDescription description = vestro::default_font_description(2);
        EXPECT_EQ(vestro::parse_font_description(description, c.text), c.complete)
            << int(c.text.size());
        EXPECT_EQ(description.height, c.height);
        // Parsing never touches the scale given to the default description.
        EXPECT_EQ(description.scale, 2);
        EXPECT_EQ(description.bold, c.bold);
        EXPECT_EQ(description.italic, c.italic);
        EXPECT_EQ(description.underline, c.underline);
        EXPECT_EQ(description.face, c.face);
    }
}

// Scale is compared first, so scale2 sorts after taller despite its height of 1. Then height, so
// taller wins though it is not bold; then the flags, so bold wins though its face "A" sorts first;
// then the face, where the prefix "Tah" sorts before "Tahoma".
TEST(FontDescriptionTest, OrdersByScaleHeightFlagsThenFace)
{
    FontDescription base = vestro::default_font_description(1);
    auto with = [&](auto change) {
        FontDescription d = base;
        change(d);
        return d;
    };
    FontDescription scale2 = with([](FontDescription& d) {
        d.scale = 2;
        d.height = 1;
    });
    FontDescription taller = with([](FontDescription& d) {
        d.height = 13;
        d.bold = 0;
    });
    FontDescription bold = with([](FontDescription& d) {
        d.bold = 1;
        d.face = u"A";
    });
    FontDescription prefix = with([](FontDescription& d) { d.face = u"Tah"; });
    EXPECT_TRUE(base < scale2);
    EXPECT_TRUE(base < taller);
    EXPECT_TRUE(base < bold);
    EXPECT_TRUE(prefix < base);
    EXPECT_FALSE(base < base);
    EXPECT_FALSE(scale2 < taller);
}

TEST(FontRepTest, LogicalFontFromTheDescription)
{
    // The logical height is the negated point height times the scale times 96/72, truncated. For
    // example 12 gives -16 and, at scale 2, -32; 10 gives 13.33, so -13; a negative height comes
    // out positive. An overflowing product ends at INT_MIN.
    struct Case {
        std::u16string text;
        int scale;
        int height;
    } cases[] = {
        {u"12 0 0 0 Tahoma", 1, -16},
        {u"12 0 0 0 Tahoma", 2, -32},
        {u"10 0 0 0 Tahoma", 1, -13},
        {u"9 1 1 1 Courier New", 1, -12},
        {u"-12 0 0 0 Tahoma", 1, 16},
        {u"0 0 0 0 Tahoma", 2, 0},
        {u"2147483647 0 0 0 Tahoma", 2, std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vestro::FontRep::logical_font(parsed(c.text, c.scale)).height, c.height)
            << int(c.text.size()) << " " << c.scale;
    platform::LogicalFont courier = vestro::FontRep::logical_font(parsed(u"9 1 1 1 Courier New"));
    // Bold maps to FW_BOLD, and italic and underline to true.
    EXPECT_EQ(courier, (platform::LogicalFont{-12, platform::FW_BOLD, true, true, u"Courier New"}));
    // A face longer than 31 characters is cut to its first 31.
    FontDescription long_face = parsed(u"12 0 0 0 " + std::u16string(40, u'x'));
    EXPECT_EQ(vestro::FontRep::logical_font(long_face).face, std::u16string(31, u'x'));
}

// ---- The cache ---------------------------------------------------------------------------------

TEST_F(FontTest, EqualDescriptionsShareOneEntryAndScalesDoNot)
{
    // a and b have equal descriptions and share one entry with count 2; c differs only in scale
    // but gets its own entry and platform font, so the cache holds 2.
    Font a = Font::from_description(parsed(u"12 0 0 0 Tahoma"));
    Font b = Font::from_description(vestro::default_font_description(1));
    Font c = Font::from_description(parsed(u"12 0 0 0 Tahoma", 2));
    ASSERT_NE(FontCache::instance(), nullptr);
    EXPECT_EQ(FontCache::instance()->size(), 2u);
    EXPECT_EQ(a.platform_font(), b.platform_font());
    EXPECT_NE(a.platform_font(), c.platform_font());
    EXPECT_EQ(logical_of(a).height, -16);
    EXPECT_EQ(logical_of(c).height, -32);
    EXPECT_EQ(FontCache::instance()->find(vestro::default_font_description(1))->count, 2);
}

TEST_F(FontTest, HandlesCountReferencesAndTheLastOneEmptiesTheCache)
{
    // Outlives the inner scope so the handle can be probed after its entry is gone.
    platform::FontHandle platform_font;
    {
        Font empty;
        ASSERT_NE(FontCache::instance(), nullptr); // even an empty handle keeps the cache
        EXPECT_EQ(FontCache::instance()->size(), 0u);
        Font first = Font::from_description(parsed(u"9 1 1 1 Courier New"));
        platform_font = first.platform_font();
        const vestro::FontCacheEntry* entry =
            FontCache::instance()->find(parsed(u"9 1 1 1 Courier New"));
        {
            // Copying adds a reference and self-assignment changes nothing. Assigning the empty
            // handle drops one reference, and assigning first back into empty adds one, so leaving
            // this scope with copy already empty leaves the count at 2.
            Font copy = first;
            EXPECT_EQ(entry->count, 2);
            const Font& same = copy;
            copy = same;
            EXPECT_EQ(entry->count, 2);
            copy = empty;
            EXPECT_EQ(entry->count, 1);
            empty = first;
            EXPECT_EQ(entry->count, 2);
        }
        EXPECT_EQ(entry->count, 2);
        // Releasing the last two references removes the entry and deletes its platform font; the
        // cache object itself stays while these Font variables live.
        empty = Font();
        first = Font();
        EXPECT_EQ(FontCache::instance()->size(), 0u);
        platform::LogicalFont out;
        EXPECT_FALSE(platform::get_logical_font(platform_font, out)); // deleted with the entry
    }
    // With every Font of the scope destroyed, the cache is gone; the next Font creates it again.
    EXPECT_EQ(FontCache::instance(), nullptr);
    Font again = Font::from_description(parsed(u"9 1 1 1 Courier New"));
    ASSERT_NE(FontCache::instance(), nullptr);
    EXPECT_EQ(FontCache::instance()->size(), 1u);
    EXPECT_EQ(logical_of(again).face, u"Courier New");
}

TEST_F(FontTest, AFontThatCannotBeCreatedKeepsItsEntryWithoutAFont)
{
    // 2000 points is too big for the platform, and the scale-2 height overflows to INT_MIN; both
    // get a cache entry and a non-empty Font whose platform font is none.
    Font huge = Font::from_description(parsed(u"2000 0 0 0 Tahoma"));
    Font overflowing = Font::from_description(parsed(u"2147483647 0 0 0 Tahoma", 2));
    EXPECT_FALSE(huge.empty());
    EXPECT_EQ(huge.platform_font(), platform::FontHandle::none);
    EXPECT_EQ(overflowing.platform_font(), platform::FontHandle::none);
    EXPECT_EQ(FontCache::instance()->size(), 2u);
}

// ---- Measuring and drawing ---------------------------------------------------------------------

// 12 points at scale 1 are 16 pixels em: every character advances 8, a box 7 wide on rows 3
// to 12 of its 16-pixel line.
class FontDrawTest : public FontTest {
protected:
    // Paper carries alpha 0x30 and ink alpha 0; drawn pixels keep the paper's alpha, as the last
    // check of the alignment test shows.
    static constexpr vestro::Color paper{255, 255, 255, 0x30};
    static constexpr vestro::Color ink{0, 0, 200, 0};

    void SetUp() override
    {
        FontTest::SetUp();
        font_.emplace(Font::from_description(vestro::default_font_description(1)));
        surface_ = std::make_unique<vestro::DibSurface>(vestro::Size{80, 40});
        surface_->fill(paper);
        canvas_ = std::make_unique<vestro::Canvas>(surface_->create_canvas());
    }
    // Canvas, surface and font are released in reverse order of creation, before the base checks
    // that the cache is gone.
    void TearDown() override
    {
        canvas_.reset();
        surface_.reset();
        font_.reset();
        FontTest::TearDown();
    }

    // Any pixel that differs from the packed paper pixel counts as ink, whatever its colour.
    bool inked(int x, int y) const { return surface_->row(y)[x] != vestro::to_pixel(paper); }

    // The columns of row `y` that hold ink, as a text of '#' and '.'.
    std::string row_text(int y, int width = 80) const
    {
        std::string text;
        for (int x = 0; x < width; ++x)
            text += inked(x, y) ? '#' : '.';
        return text;
    }

    int inked_count() const
    {
        int count = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
                count += inked(x, y);
        return count;
    }

    std::optional<Font> font_;
    std::unique_ptr<vestro::DibSurface> surface_;
    std::unique_ptr<vestro::Canvas> canvas_;
};

TEST_F(FontDrawTest, TextSizes)
{
    EXPECT_EQ(font_->get_text_size(u"abc"), (vestro::Size{24, 16}));
    EXPECT_EQ(font_->get_text_size(u""), (vestro::Size{0, 16}));
    EXPECT_EQ(font_->get_text_size(u"a\nbb"), (vestro::Size{16, 32}));
    EXPECT_EQ(font_->get_text_size(u"a&b"), (vestro::Size{24, 16}));
    EXPECT_EQ(Font().get_text_size(u"abc"), (vestro::Size{0, 0}));
}

TEST_F(FontDrawTest, DrawsAlignedInTheRectangleWithTheColour)
{
    // The rectangle starts at (10, 5) and is 40 by 30; "ab" is 16 by 16, and ink starts 3 rows
    // into a line. Centred, left is 10 + (40 - 16) / 2 = 22 and top is 5 + (30 - 16) / 2 + 3 = 15;
    // right and bottom give 10 + 24 = 34 and 5 + 14 + 3 = 22.
    struct Case {
        int h, v;
        int left, top; // of the first box's ink
    } cases[] = {{0, 0, 10, 8}, {1, 1, 22, 15}, {2, 2, 34, 22}, {0, 2, 10, 22}};
    for (const Case& c : cases) {
        surface_->fill(paper);
        font_->draw_text(*canvas_, ink, u"ab", {10, 5}, {40, 30}, c.h, c.v); // "ab" is 16 wide
        EXPECT_TRUE(inked(c.left, c.top)) << c.h << c.v;
        EXPECT_FALSE(inked(c.left - 1, c.top)) << c.h << c.v;
        EXPECT_FALSE(inked(c.left, c.top - 1)) << c.h << c.v;
        // Two boxes of 7 by 10 pixels each, and nothing else.
        EXPECT_EQ(inked_count(), 2 * 7 * 10) << c.h << c.v;
    }
    // Ink's RGB with the paper's alpha, at the corner of the last case's first box.
    EXPECT_EQ(surface_->row(22)[10], vestro::to_pixel(vestro::Color{0, 0, 200, 0x30}));
}

TEST_F(FontDrawTest, RestoresTheDcAndShowsAmpersands)
{
    platform::DcHandle dc = canvas_->dc();
    // The DC's colour, background mode and selected font are set beforehand so that any state
    // draw_text leaves behind would show.
    platform::set_text_color(dc, platform::rgb(1, 2, 3));
    platform::set_bk_mode(dc, platform::OPAQUE);
    platform::FontHandle before = platform::select_font(dc, platform::FontHandle::none);
    font_->draw_text(*canvas_, ink, u"a&b", {0, 0}, {80, 16}, 0, 0);
    EXPECT_EQ(platform::get_text_color(dc), platform::rgb(1, 2, 3));
    EXPECT_EQ(platform::get_bk_mode(dc), platform::OPAQUE);
    // Putting the earlier font back returns none, so draw_text left none selected, as it was
    // before the call.
    EXPECT_EQ(platform::select_font(dc, before), platform::FontHandle::none);
    // '&' draws as a third box instead of marking a mnemonic, and the gaps stay paper despite the
    // OPAQUE mode.
    EXPECT_EQ(row_text(5, 30), "#######.#######.#######......."); // three boxes, transparent
    // Row 14 lies below the boxes' rows 3 to 12, so ink there would be an underline.
    EXPECT_EQ(row_text(14, 30), std::string(30, '.'));            // nothing underlined
}

TEST_F(FontDrawTest, ClipsToTheRectangleAndTheCanvasClip)
{
    // The rectangle spans x 4 to 23, so the third box, at 20 to 26, is cut to 4 columns.
    font_->draw_text(*canvas_, ink, u"aaaaaaaa", {4, 0}, {20, 16}, 0, 0);
    EXPECT_EQ(row_text(5, 30), "....#######.#######.####......");
    surface_->fill(paper);
    // A canvas clip ending at x 9 cuts the first box to 5 columns, although the rectangle is
    // wider.
    canvas_->push_clip({0, 0}, {9, 40});
    font_->draw_text(*canvas_, ink, u"aaaaaaaa", {4, 0}, {40, 16}, 0, 0);
    canvas_->pop_clip();
    EXPECT_EQ(row_text(5, 30), "....#####.....................");
}

TEST_F(FontDrawTest, EllipsisCutsToTheLongestPrefixThatFits)
{
    // Six characters are 48 wide; "abc" and U+2026 need 32, "abcd" and U+2026 40. Each
    // character (U+2026 too) is a 7-pixel box in an 8-pixel cell, cut to the rectangle.
    struct Case {
        int width;
        int boxes;
    } cases[] = {
        {36, 4}, // "abc" + U+2026
        {48, 6}, // fits exactly: drawn whole
        {40, 4}, // "abcd" + U+2026 would fill it exactly, which does not count as fitting
        {41, 5}, // "abcd" + U+2026
        {8, 1},  // U+2026 alone
        {5, 1},  // U+2026 alone, cut
    };
    for (const Case& c : cases) {
        surface_->fill(paper);
        font_->draw_text_ellipsis(*canvas_, ink, u"abcdef", {0, 0}, {c.width, 16}, 0, 0);
        std::string expected;
        for (int x = 0; x < 50; ++x)
            expected += x < c.width && x < 8 * c.boxes && x % 8 != 7 ? '#' : '.';
        EXPECT_EQ(row_text(5, 50), expected) << c.width;
    }
    surface_->fill(paper);
    // An empty text in a zero-width rectangle, and the empty Font, both leave the surface
    // untouched.
    font_->draw_text_ellipsis(*canvas_, ink, u"", {0, 0}, {0, 16}, 0, 0);
    Font().draw_text_ellipsis(*canvas_, ink, u"abcdef", {0, 0}, {20, 16}, 0, 0);
    EXPECT_EQ(inked_count(), 0);
}

// The tail a skin keeps after an ellipsis: its last words, each with the blank before it, as
// many as the text has.
TEST(FontWords, TheLastWordsKeptAfterAnEllipsis)
{
    // For "port @ 38400", one word is " 38400" (6) and two are " @ 38400" (8). Asking for more
    // adds nothing, because the first word has no blank before it, and the same makes "port" give
    // 0. In "a  b" both blanks before "b" count, giving 3.
    const struct {
        const char16_t* text;
        int words;
        std::size_t length;
    } cases[] = {
        {u"port @ 38400", 0, 0}, {u"port @ 38400", 1, 6}, {u"port @ 38400", 2, 8},
        {u"port @ 38400", 5, 8}, {u"port", 1, 0},         {u"", 2, 0},
        {u"a  b", 2, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vestro::Font::last_words_length(c.text, c.words), c.length)
            << platform::utf16_to_utf8(c.text) << " " << c.words;
}

// The text's end stays after the ellipsis when the two fit; when they do not, the text is cut
// as without it, so a narrow place still shows its beginning.
TEST_F(FontDrawTest, EllipsisKeepsTheTailThatFitsWithIt)
{
    // The tail is kept only if prefix, ellipsis and tail fit together. At width 20, U+2026 and
    // "def" need 32, so the text is cut as if no tail were asked for: "a" and U+2026 are 16, which
    // fits.
    struct Case {
        int width;
        std::size_t tail;
        int boxes;
    } cases[] = {
        {36, 2, 4}, // "a" + U+2026 + "ef"
        {48, 2, 6}, // fits exactly: drawn whole
        {20, 3, 2}, // U+2026 + "def" are 32 wide: "a" + U+2026
        {36, 6, 4}, // all of it kept does not fit: "abc" + U+2026
    };
    for (const Case& c : cases) {
        surface_->fill(paper);
        font_->draw_text_ellipsis(*canvas_, ink, u"abcdef", {0, 0}, {c.width, 16}, 0, 0, c.tail);
        std::string expected;
        for (int x = 0; x < 50; ++x)
            expected += x < c.width && x < 8 * c.boxes && x % 8 != 7 ? '#' : '.';
        EXPECT_EQ(row_text(5, 50), expected) << c.width << " " << c.tail;
    }
}

// A shortened text is told to a listening recorder as an ellipsis, whole, with the width it
// needs; one that fits is not, and the shortened line drawn fits its rectangle.
TEST_F(FontDrawTest, EllipsisTellsARecorderOfTheWholeText)
{
    // The recorder hears cuts only while it exists.
    platform::TextCutRecorder cuts;
    // 48 is exactly the text's width, so nothing is shortened and nothing is recorded.
    font_->draw_text_ellipsis(*canvas_, ink, u"abcdef", {0, 0}, {48, 16}, 0, 0);
    EXPECT_TRUE(cuts.cuts().empty());
    font_->draw_text_ellipsis(*canvas_, ink, u"abcdef", {0, 0}, {36, 16}, 0, 0);
    ASSERT_EQ(cuts.cuts().size(), 1u);
    EXPECT_EQ(cuts.cuts()[0].kind, platform::TextCutKind::ellipsis);
    EXPECT_EQ(cuts.cuts()[0].text, u"abcdef");
    // The record holds the width the whole text needs, 48, next to the room it was given, 36.
    EXPECT_EQ(cuts.cuts()[0].width, 48);
    EXPECT_EQ(cuts.cuts()[0].room, 36);
}

TEST_F(FontDrawTest, TheEmptyFontDrawsNothing)
{
    Font().draw_text(*canvas_, ink, u"abc", {0, 0}, {80, 40}, 0, 0);
    EXPECT_EQ(inked_count(), 0);
}

// ---- Real faces ------------------------------------------------------------------------------

TEST_F(FontDrawTest, RealFacesDrawInsideTheRectangleAndBoldIsWider)
{
    // Real metrics are on only while the two fonts are created; they keep their real faces after
    // fixed metrics return.
    platform::use_fixed_metric_fonts(false);
    Font regular = Font::from_description(parsed(u"9 0 0 0 Tahoma"));
    Font bold = Font::from_description(parsed(u"9 1 0 0 Tahoma"));
    platform::use_fixed_metric_fonts(true);
    ASSERT_NE(regular.platform_font(), platform::FontHandle::none);
    EXPECT_GT(bold.get_text_size(u"Track 12 km").x, regular.get_text_size(u"Track 12 km").x);
    regular.draw_text(*canvas_, ink, u"Track 12 km", {10, 10}, {50, 20}, 1, 1);
    int count = inked_count();
    // The rectangle covers x 10 to 59 and y 10 to 29; some ink must appear, and none outside it.
    EXPECT_GT(count, 30);
    int outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            outside += (x < 10 || x >= 60 || y < 10 || y >= 30) && inked(x, y);
    EXPECT_EQ(outside, 0);
}

// ---- Log lines --------------------------------------------------------------------------------

class FontLogTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // Points the app path at a scratch folder for the log and turns logging on in the registry
        // before os::log() is first reached; TearDown undoes all three.
        platform::set_app_path_for_tests(folder_.wide());
        ASSERT_TRUE(os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 1));
        os::log();
    }
    void TearDown() override
    {
        os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 0);
        os::log();
        platform::set_app_path_for_tests(u"");
        FontTest::TearDown();
    }

    static std::u16string log_text()
    {
        // Flushes first so that every line written so far is on disk for the reader.
        os::log().flush();
        return test_support::log_text();
    }

    test_support::ScratchFolder folder_;
};

TEST_F(FontLogTest, CreationLogsTheDpiAndTheHeightAndFailures)
{
    Font font = Font::from_description(vestro::default_font_description(2));
    Font again = Font::from_description(vestro::default_font_description(2));
    Font huge = Font::from_description(parsed(u"2000 0 0 0 Tahoma"));
    // The second default font shares the first's cache entry and logs nothing. The 2000-point font
    // logs its height of -2666 before its creation fails.
    EXPECT_EQ(log_text(), u"dpiy=96 log_font.lfHeight=-32}\n"
                          u"dpiy=96 log_font.lfHeight=-2666}\n"
                          u"ERROR: FontRep::FontRep() Failed to create font\n");
}

// ---- Wait cursor ------------------------------------------------------------------------------

TEST(WaitCursorTest, ShowsTheWaitCursorAndRestoresTheOneBefore)
{
    // WaitCursor shows the wait cursor, a nested one keeps it, and only the outer one puts back
    // what was current before, even when that was no cursor.
    platform::CursorHandle arrow = platform::load_cursor(platform::IDC_ARROW);
    platform::set_cursor(arrow);
    {
        vestro::WaitCursor wait;
        EXPECT_EQ(platform::current_cursor(), platform::load_cursor(platform::IDC_WAIT));
        {
            vestro::WaitCursor nested;
            EXPECT_EQ(platform::current_cursor(), platform::load_cursor(platform::IDC_WAIT));
        }
        EXPECT_EQ(platform::current_cursor(), platform::load_cursor(platform::IDC_WAIT));
    }
    EXPECT_EQ(platform::current_cursor(), arrow);
    platform::set_cursor(platform::CursorHandle::none);
    {
        vestro::WaitCursor wait;
    }
    EXPECT_EQ(platform::current_cursor(), platform::CursorHandle::none);
    EXPECT_NE(platform::load_cursor(platform::IDC_WAIT), platform::CursorHandle::none);
    // An id that is not a system cursor loads as none.
    EXPECT_EQ(platform::load_cursor(12345), platform::CursorHandle::none);
}

} // namespace
