#include "platform/gdi/draw_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/font/font_engine.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text_cuts.h"
#include "platform/text/utf8.h"

namespace {

using platform::DcHandle;
using platform::FontHandle;
using platform::Rect;
using platform::Surface;

// The alpha of 0x40 lets the colour test check that drawn pixels take the text or background
// colour while keeping the bitmap's alpha.
constexpr std::uint32_t paper = platform::bgra(255, 255, 255, 0x40);
// The base format of most cases: one line, with an ampersand drawn as itself.
constexpr unsigned single = platform::DT_SINGLELINE | platform::DT_NOPREFIX;

// A memory DC over a 32-bit bitmap of white paper, with a fixed-metric font of em 10: every
// character advances 5 pixels, a box 4 wide on rows 2 to 7 of its 10-pixel line.
class DrawTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Switched on before create_font so the font gets the fixed 5-pixel advance.
        platform::use_fixed_metric_fonts(true);
        platform::LogicalFont logical;
        // A negative height asks for the em size rather than the cell height, as in a GDI LOGFONT.
        logical.height = -10;
        font_ = platform::create_font(logical);
        dc_ = platform::create_compatible_dc(DcHandle::none);
        bitmap_ = platform::create_dib_section(60, 40);
        // The previous bitmap is kept so TearDown can select it back before the DC and then the
        // bitmap are deleted.
        previous_bitmap_ = platform::select_object(dc_, bitmap_);
        platform::select_font(dc_, font_);
        // In transparent mode only ink changes pixels; the colour test switches to OPAQUE to paint
        // the cell.
        platform::set_bk_mode(dc_, platform::TRANSPARENT);
        surface().fill(paper);
    }
    void TearDown() override
    {
        platform::select_object(dc_, previous_bitmap_);
        platform::delete_dc(dc_);
        platform::delete_object(bitmap_);
        platform::delete_font(font_);
    }

    Surface& surface() { return *platform::bitmap_surface(bitmap_); }

    int draw(std::u16string_view text, Rect rect, unsigned format)
    {
        return platform::draw_text(dc_, text, rect, format);
    }

    Rect ink_box()
    {
        // The box starts inverted. If no pixel differs, right stays -1 and the result is the empty
        // Rect{}, which the measuring tests use to prove nothing was drawn.
        Rect box{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < surface().height(); ++y)
            for (int x = 0; x < surface().width(); ++x)
                if (surface().pixel(x, y) != paper) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    // Right and bottom are exclusive, one past the last inked pixel.
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box.right < 0 ? Rect{} : box;
    }

    DcHandle dc_ = DcHandle::none;
    FontHandle font_ = FontHandle::none;
    platform::GdiObject bitmap_ = platform::GdiObject::none;
    platform::GdiObject previous_bitmap_ = platform::GdiObject::none;
};

TEST_F(DrawTextTest, AlignsASingleLineInTheRectangle)
{
    // "ab" is 10 wide and 10 high; its ink is columns 0 to 8 and rows 2 to 7 of its cell.
    const Rect rect{10, 5, 50, 35};
    // The result is the bottom of the text measured from the rectangle's top. For DT_CENTER in the
    // 40-wide rect, the 10-wide text starts at 10 + 15 = 25 and its ink ends at 25 + 9 = 34. For
    // DT_VCENTER the line starts at 5 + 10 = 15, its ink covers rows 17 to 22, and the result is
    // 10 + 10 = 20.
    struct Case {
        unsigned align;
        Rect ink;
        int result;
    } cases[] = {
        {platform::DT_LEFT | platform::DT_TOP, {10, 7, 19, 13}, 10},
        {platform::DT_CENTER | platform::DT_TOP, {25, 7, 34, 13}, 10},
        {platform::DT_RIGHT | platform::DT_TOP, {40, 7, 49, 13}, 10},
        {platform::DT_LEFT | platform::DT_VCENTER, {10, 17, 19, 23}, 20},
        {platform::DT_CENTER | platform::DT_VCENTER, {25, 17, 34, 23}, 20},
        {platform::DT_RIGHT | platform::DT_BOTTOM, {40, 27, 49, 33}, 30},
    };
    for (const Case& c : cases) {
        surface().fill(paper);
        EXPECT_EQ(draw(u"ab", rect, single | c.align), c.result) << c.align;
        EXPECT_EQ(ink_box(), c.ink) << c.align;
    }
}

TEST_F(DrawTextTest, CentringHalvesTheRemainderTowardZero)
{
    draw(u"a", Rect{0, 0, 8, 11}, single | platform::DT_CENTER | platform::DT_VCENTER);
    EXPECT_EQ(ink_box(), (Rect{1, 2, 5, 8})); // (8 - 5) / 2 = 1, (11 - 10) / 2 = 0
    surface().fill(paper);
    draw(u"aaaa", Rect{10, 0, 20, 10}, single | platform::DT_CENTER);
    EXPECT_EQ(ink_box(), (Rect{10, 2, 19, 8})); // 20 wide in 10: starts at 5, cut to the rect
}

TEST_F(DrawTextTest, ClipsToTheRectangleAndToTheDcClip)
{
    // A rect 5 high cuts ink rows 2..7 down to 2..4. Eight characters starting at 5 run past 17
    // and are cut there.
    draw(u"aaaaaaaa", Rect{5, 0, 17, 5}, single);
    EXPECT_EQ(ink_box(), (Rect{5, 2, 17, 5}));
    surface().fill(paper);
    // The DC clip at x 12 cuts further than the 60-wide rect.
    platform::intersect_clip_rect(dc_, Rect{0, 0, 12, 40});
    draw(u"aaaaaaaa", Rect{5, 0, 60, 40}, single);
    EXPECT_EQ(ink_box(), (Rect{5, 2, 12, 8}));
    surface().fill(paper);
    // Removing the clip lets the draw reach the whole bitmap. With the top at -4, ink rows land at
    // -2..3, so only rows 0..3 show.
    platform::select_clip_rgn(dc_, nullptr);
    draw(u"aaaa", Rect{-12, -4, 60, 40}, single);
    EXPECT_EQ(ink_box(), (Rect{0, 0, 7, 4})); // boxes at -2 and 3 show
}

TEST_F(DrawTextTest, CalcRectMeasuresLinesAndDrawsNothing)
{
    // Measuring rules shown by the cases: empty text still measures one line. CR, LF and CRLF each
    // break a line, but a break at the very end starts no line, while "\n\n" gives two lines. A
    // hidden prefix ampersand takes no room, "&&" takes one cell, and a surrogate pair takes one
    // cell.
    struct Case {
        std::u16string text;
        unsigned format;
        int width;
        int height;
    } cases[] = {
        {u"", platform::DT_NOPREFIX, 0, 10},
        {u"abc", platform::DT_NOPREFIX, 15, 10},
        {u"ab\ncde", platform::DT_NOPREFIX, 15, 20},
        {u"ab\r\ncde\rf", platform::DT_NOPREFIX, 15, 30},
        {u"ab\r\n", platform::DT_NOPREFIX, 10, 10},
        {u"\n\n", platform::DT_NOPREFIX, 0, 20},
        {u"ab\ncde", single, 25, 10}, // a break is a character that takes no room
        {u"a&b", platform::DT_NOPREFIX, 15, 10},
        {u"a&b", 0, 10, 10},
        {u"a&&b", 0, 15, 10},
        {u"ab&", 0, 10, 10},
        {u"\U0001F600x", platform::DT_NOPREFIX, 10, 10},
    };
    for (const Case& c : cases) {
        // The tiny starting rect shows that only right and bottom are moved, to left plus width
        // and top plus height.
        Rect rect{3, 4, 4, 5};
        int height = platform::draw_text(dc_, c.text, rect,
                                         c.format | platform::DT_CALCRECT | platform::DT_VCENTER);
        EXPECT_EQ(height, c.height) << int(c.text.size());
        EXPECT_EQ(rect, (Rect{3, 4, 3 + c.width, 4 + c.height})) << int(c.text.size());
    }
    // No case may have drawn anything.
    EXPECT_EQ(ink_box(), Rect{});
}

TEST_F(DrawTextTest, LinesStackFromTheTopAndAlignEachOnItsOwn)
{
    // Each line aligns on its own. In width 30, "a" starts at 25 and "aaa" at 15, and two lines
    // return 20.
    EXPECT_EQ(draw(u"a\naaa", Rect{0, 0, 30, 40}, platform::DT_RIGHT | platform::DT_NOPREFIX), 20);
    EXPECT_NE(surface().pixel(25, 2), paper); // "a" at 25
    EXPECT_EQ(surface().pixel(24, 2), paper);
    EXPECT_NE(surface().pixel(15, 12), paper); // "aaa" at 15 on the second line
    EXPECT_EQ(ink_box(), (Rect{15, 2, 29, 18}));
}

TEST_F(DrawTextTest, AmpersandPrefixesUnderlineUnlessNoPrefix)
{
    // The underline row of em 10 is row 9 of the line (just below the baseline at 8).
    draw(u"a&bc", Rect{0, 0, 60, 10}, platform::DT_SINGLELINE);
    EXPECT_EQ(ink_box(), (Rect{0, 2, 14, 10}));
    for (int x = 0; x < 15; ++x)
        EXPECT_EQ(surface().pixel(x, 9) != paper, x >= 5 && x < 10) << x;
    surface().fill(paper);
    draw(u"a&&b", Rect{0, 0, 60, 10}, platform::DT_SINGLELINE);
    EXPECT_EQ(ink_box(), (Rect{0, 2, 14, 8})); // three boxes, nothing underlined
    surface().fill(paper);
    draw(u"a&b", Rect{0, 0, 60, 10}, single);
    EXPECT_EQ(ink_box(), (Rect{0, 2, 14, 8}));
    surface().fill(paper);
    // A prefix before a surrogate pair underlines the pair as one 5-pixel cell.
    draw(u"&\U0001F600", Rect{0, 0, 60, 10}, platform::DT_SINGLELINE);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(surface().pixel(x, 9) != paper, x < 5) << x;
}

TEST_F(DrawTextTest, ColourAndAlphaAndOpaqueBackground)
{
    platform::set_text_color(dc_, platform::rgb(200, 0, 100));
    draw(u"a", Rect{0, 0, 60, 10}, single);
    EXPECT_EQ(surface().pixel(0, 2), platform::bgra(200, 0, 100, 0x40));
    surface().fill(paper);
    platform::set_bk_mode(dc_, platform::OPAQUE);
    platform::set_bk_color(dc_, platform::rgb(0, 0, 255));
    // OPAQUE paints the whole 15 by 10 cell of the line, including the blank, but nothing of the
    // rest of the 30-high rect.
    draw(u"a a", Rect{0, 0, 60, 30}, single);
    EXPECT_EQ(ink_box(), (Rect{0, 0, 15, 10})); // the whole cell of the line
    EXPECT_EQ(surface().pixel(7, 0), platform::bgra(0, 0, 255, 0x40));
    EXPECT_EQ(surface().pixel(0, 2), platform::bgra(200, 0, 100, 0x40));
}

TEST_F(DrawTextTest, NoFontMeansTheStockFontAndABadDcDrawsNothing)
{
    // With no font selected, measuring uses the stock font, so the returned height must equal that
    // font's line height.
    platform::select_font(dc_, FontHandle::none);
    Rect rect{0, 0, 1, 1};
    EXPECT_EQ(platform::draw_text(dc_, u"ab", rect, platform::DT_CALCRECT),
              platform::font_metrics(platform::stock_font()).height);
    EXPECT_EQ(rect.right, 16);
    Rect bad{0, 0, 10, 10};
    // An unknown DC handle returns 0 and leaves the rect untouched.
    EXPECT_EQ(platform::draw_text(DcHandle(12345), u"ab", bad, 0), 0);
    EXPECT_EQ(bad, (Rect{0, 0, 10, 10}));
}

TEST_F(DrawTextTest, HugeRectanglesDoNotOverflow)
{
    const int big = std::numeric_limits<int>::max();
    Rect rect{big - 5, big - 5, big, big};
    // Centering 15 pixels of text in a 5-pixel rect at the top of the int range must not wrap the
    // coordinates.
    draw(u"abc", rect, single | platform::DT_CENTER | platform::DT_VCENTER);
    Rect calc{big - 5, 0, 0, 0};
    platform::draw_text(dc_, u"abc", calc, platform::DT_CALCRECT);
    // The measured right would be big - 5 + 15, which does not fit an int, so it stops at the
    // maximum instead of wrapping.
    EXPECT_EQ(calc.right, big); // saturated
    EXPECT_EQ(calc.bottom, 10);
    Rect wide{-big, -big, big, big};
    // The width of this rect, 2 * big, does not fit an int. The ink at 0..1 by 0..3 shows the
    // character box placed at x -3 and the line top at -5, so the centre was found without
    // overflow.
    draw(u"a", wide, single | platform::DT_CENTER | platform::DT_VCENTER);
    EXPECT_EQ(ink_box(), (Rect{0, 0, 1, 3})); // centred at (-3, -5)
}

// What each 10-pixel line shows: one mark per 5-pixel character cell, "#" for a box, "." for
// none, trailing empty cells left out.
std::vector<std::string> cells_by_line(const Surface& surface, int lines)
{
    // Samples row line * 10 + 4, inside ink rows 2..7, at the left column of each cell.
    std::vector<std::string> seen;
    for (int line = 0; line < lines; ++line) {
        std::string cells;
        for (int x = 0; x < surface.width(); x += 5)
            cells += surface.pixel(x, line * 10 + 4) != paper ? '#' : '.';
        // If every cell is empty, find_last_not_of returns npos, npos + 1 wraps to 0, and the
        // string is cleared.
        cells.erase(cells.find_last_not_of('.') + 1);
        seen.push_back(cells);
    }
    return seen;
}

TEST_F(DrawTextTest, WordBreakWrapsAtBlanksAndCutsLongWordsAtTheLineEnd)
{
    using Lines = std::vector<std::string>;
    constexpr unsigned wrap = platform::DT_WORDBREAK | platform::DT_NOPREFIX;
    // Worked widths: 25 holds "aa bb" exactly. Seven characters in 15 are cut 3, 3, 1. Width 3
    // still takes one character per line. Width 12 holds two 5-pixel surrogate pairs.
    struct Case {
        const char* what;
        std::u16string text;
        int width;
        Lines lines;
    } cases[] = {
        {"fits exactly", u"aa bb cc", 25, {"##.##", "##"}},
        {"long word cut", u"aaaaaaa", 15, {"###", "###", "#"}},
        {"long word after a short one", u"aa bbbbbbb", 20, {"##", "####", "###"}},
        {"blanks at the break dropped", u"aa    bb", 15, {"##", "##"}},
        {"tab is a blank", u"aa\tbb", 15, {"##", "##"}},
        {"narrower than a character", u"ab cd", 3, {"#", "#", "#", "#"}},
        {"CRLF and wrap", u"aa\r\nbb cc", 50, {"##", "##.##"}},
        {"trailing blank starts no line", u"aa bb ", 25, {"##.##"}},
        {"leading blanks kept", u"  aa", 50, {"..##"}},
        {"surrogate pairs whole", u"\U0001F600\U0001F600\U0001F600", 12, {"##", "#"}},
    };
    for (const Case& c : cases) {
        surface().fill(paper);
        const int height = draw(c.text, Rect{0, 0, c.width, 40}, wrap);
        EXPECT_EQ(height, 10 * int(c.lines.size())) << c.what;
        Lines expected = c.lines;
        // Padding to four lines requires every line below the text to be empty.
        expected.resize(4);
        EXPECT_EQ(cells_by_line(surface(), 4), expected) << c.what;
    }
}

// The characters of a text but its blanks and line ends, in order.
std::u16string shown_characters(std::u16string_view text)
{
    std::u16string kept;
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            kept += c;
    return kept;
}

// Random texts of words, blanks, line ends, the separators of paths and characters beyond Latin
// (a surrogate pair among them) at random widths, as the message box wraps its text: every line
// reaches a rectangle of no height, so the recorder of cuts hears each; together they keep
// every character but the blanks and line ends, and no surrogate pair is split.
TEST_F(DrawTextTest, WordBreakKeepsEveryCharacterButTheBlanksAtAnyWidth)
{
    const std::vector<std::u16string> pieces = {
        u"a", u"b", u"x", u" ", u"  ", u"\t",   u"\n", u"\r\n",    u"/",          u"\\",
        u"-", u"_", u".", u"é", u"ж",  u"日本", u"km", u"holiday", u"\U0001F600",
    };
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> width(0, 60);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        for (int n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        const int room = width(random);
        platform::TextCutRecorder cuts;
        // With no height every line is clipped, so the recorder hears every line drawn.
        Rect rect{0, 0, room, 0};
        draw(text, rect, platform::DT_WORDBREAK | platform::DT_NOPREFIX);
        std::u16string lines;
        for (const platform::TextCut& cut : cuts.cuts()) {
            // A cut that starts with a low surrogate would mean a pair was split between lines.
            ASSERT_FALSE(!cut.text.empty() && platform::is_low_surrogate(cut.text.front()));
            lines += cut.text;
        }
        // Blanks and line ends are removed from both sides, because wrapping drops blanks at
        // breaks.
        ASSERT_EQ(shown_characters(lines), shown_characters(text)) << room << " pixels";
    }
}

TEST_F(DrawTextTest, WordBreakMeasuresWithCalcRect)
{
    struct Case {
        std::u16string text;
        unsigned format;
        int width;
        int height;
    } cases[] = {
        {u"aa bb cc", platform::DT_WORDBREAK, 25, 20},
        {u"", platform::DT_WORDBREAK, 0, 10},
        {u"aaaaaaa", platform::DT_WORDBREAK, 15, 30},
        {u"\U0001F600\U0001F600", platform::DT_WORDBREAK, 5, 20},
        {u"a&bc d", platform::DT_WORDBREAK, 15, 20}, // the prefix takes no room
        {u"aa bb cc", platform::DT_WORDBREAK | platform::DT_SINGLELINE, 10, 10},
        {u"aa bb cc", 0, 10, 10},
    };
    for (const Case& c : cases) {
        Rect rect{2, 3, 2 + c.width, 4};
        const int height = platform::draw_text(dc_, c.text, rect, c.format | platform::DT_CALCRECT);
        EXPECT_EQ(height, c.height) << int(c.text.size());
        EXPECT_EQ(rect.bottom, 3 + c.height) << int(c.text.size());
    }
    Rect rect{2, 3, 27, 4};
    // "aaa bbbb" would need 40 of the 25 pixels, so there are three lines: 15, 20 and 5 wide.
    // Right becomes left plus the widest, 20, which narrows the rect from 27 to 22.
    platform::draw_text(dc_, u"aaa bbbb c", rect, platform::DT_WORDBREAK | platform::DT_CALCRECT);
    EXPECT_EQ(rect, (Rect{2, 3, 2 + 20, 3 + 30})) << "aaa, bbbb, c: right edge of the widest";
    EXPECT_EQ(ink_box(), Rect{});
}

TEST_F(DrawTextTest, WordBreakKeepsPrefixUnderlinesOnTheirLine)
{
    // In width 15 the text wraps to "ab" and "cd", and only the second line's row 19 carries the
    // underline of "d" at 5..9.
    draw(u"ab c&d", Rect{0, 0, 15, 40}, platform::DT_WORDBREAK);
    EXPECT_EQ(cells_by_line(surface(), 2), (std::vector<std::string>{"##", "##"}));
    for (int x = 0; x < 15; ++x) {
        EXPECT_EQ(surface().pixel(x, 9), paper) << x;
        EXPECT_EQ(surface().pixel(x, 19) != paper, x >= 5 && x < 10) << x;
    }
}

} // namespace

// A listening recorder hears of each line that its rectangle cuts, and of nothing that fits or
// is only measured.
TEST_F(DrawTextTest, TellsARecorderOfTheLinesItsRectangleCuts)
{
    // In width 20 "abcd" fits exactly and "abcde", at 25, is cut, even when centred. Three lines
    // fit a 30-high rect, but at 25 the third line, rows 20..29, is cut. At width 12 each word
    // gets its own line, so "ef" falls below 20.
    struct Case {
        const char16_t* text;
        Rect rect;
        unsigned format;
        std::vector<std::u16string> cut;
    };
    const Case cases[] = {
        {u"abcd", Rect{0, 0, 20, 10}, single, {}},
        {u"abcde", Rect{0, 0, 20, 10}, single, {u"abcde"}},
        {u"abcde",
         Rect{0, 0, 20, 10},
         single | platform::DT_CENTER | platform::DT_VCENTER,
         {u"abcde"}},
        {u"abcde", Rect{0, 0, 20, 10}, single | platform::DT_CALCRECT, {}},
        {u"ab\ncd\nef", Rect{0, 0, 20, 30}, platform::DT_NOPREFIX, {}},
        {u"ab\ncd\nef", Rect{0, 0, 20, 25}, platform::DT_NOPREFIX, {u"ef"}},
        {u"ab cd ef", Rect{0, 0, 12, 20}, platform::DT_NOPREFIX | platform::DT_WORDBREAK, {u"ef"}},
    };
    for (const Case& c : cases) {
        platform::TextCutRecorder cuts;
        Rect rect = c.rect;
        draw(c.text, rect, c.format);
        std::vector<std::u16string> heard;
        for (const platform::TextCut& cut : cuts.cuts()) {
            EXPECT_EQ(cut.kind, platform::TextCutKind::clipped);
            heard.push_back(cut.text);
        }
        EXPECT_EQ(heard, c.cut) << c.rect.right << "x" << c.rect.bottom;
    }
    // While the inner recorder lives it alone hears the cut. Afterwards the outer recorder hears
    // only the later one, 20 wide in 10 of room.
    platform::TextCutRecorder outer;
    {
        platform::TextCutRecorder inner;
        Rect rect{0, 0, 10, 10};
        draw(u"abc", rect, single);
        EXPECT_EQ(inner.cuts().size(), 1u);
    }
    Rect rect{0, 0, 10, 10};
    draw(u"abcd", rect, single);
    ASSERT_EQ(outer.cuts().size(), 1u);
    EXPECT_EQ(outer.cuts()[0].width, 20);
    EXPECT_EQ(outer.cuts()[0].room, 10);
}
