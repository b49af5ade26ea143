// Frames: the line layout (breaks, a path's separators, the backslash-n text, wrapping at the
// width), the size they ask the layout for, how their lines are placed, cut and marked with the
// ellipsis, the colours of both states, a screenshot of frames in their states, and hostile
// texts.

#include <gtest/gtest.h>

#include "platform/gdi/text_cuts.h"
#include "platform/text/utf8.h"
#include "tests/ui/support/back_buffer.h"
#include "tests/ui/support/control_screen.h"
#include "tests/ui/support/golden.h"
#include "ui/controls/control_button.h"
#include "ui/controls/control_frame.h"
#include "ui/form/form.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

using vestro::ControlFrame;
using vestro::ControlMode;
using vestro::Point;
using vestro::Size;

namespace {

// Fonts of the fixed-metric backend: 12 points is an em of 16 pixels, every character 8
// pixels wide and each line 16 high; 15 points gives 20-pixel lines.
const std::string frame_skin = R"(skin "Marvento_test"
resolution 240 320
form Frames
  point Size 240 268
  picture Background back 0 0 4 4 stretch
  control wrapped
    point Position 0 0
    point Size 30 100
    font Normal "12 0 0 0 Tahoma"
    int Wrap 1
  control port
    point Position 0 0
    point Size 30 100
    font Normal "12 0 0 0 Tahoma"
    int Wrap 1
    int EllipsisKeepsLastWord 2
  control single
    point Position 0 0
    point Size 30 100
    font Normal "12 0 0 0 Tahoma"
  control sized
    point Size 50 20
    point BorderMin 30 15
  control auto
    point Size 10 10
    point BorderMin 2 3
    point BorderMax 4 5
    font Normal "12 0 0 0 Tahoma"
    int Wrap 1
    int AutoSize 1
  control tight
    point Position 10 10
    point Size 60 50
    font Normal "15 0 0 0 Tahoma"
    color Normal #FFFFFF
    int Wrap 1
    int Ellipsis 1
    string HAlignment "LEFT"
    string Text "a\nb\nc\nd"
  control red
    point Position 10 100
    point Size 60 20
    font Normal "12 0 0 0 Tahoma"
    color Normal #FF0000
    string HAlignment "LEFT"
    string Text "aaa"
  control shotTitle
    point Position 8 8
    point Size 224 24
    point BorderMin 6 4
    picture Normal panel 0 0 4 4 stretch
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
    string Text "Speed"
  control shotLeft
    point Position 8 40
    point Size 110 24
    point BorderMin 4 4
    picture Normal panel 0 0 4 4 stretch
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
    color Disabled #8090A0
    string HAlignment "LEFT"
    string Text "Left"
  control shotRight
    point Position 122 40
    point Size 110 24
    point BorderMin 4 4
    picture Normal panel 0 0 4 4 stretch
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
    string HAlignment "RIGHT"
    string VAlignment "BOTTOM"
    string Text "Right"
  control shotCut
    point Position 8 72
    point Size 110 24
    point BorderMin 4 4
    picture Normal panel 0 0 4 4 stretch
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
    int Ellipsis 1
    string HAlignment "LEFT"
    string Text "A long caption"
  control shotWrap
    point Position 8 104
    point Size 110 92
    point BorderMin 4 4
    picture Normal panel 0 0 4 4 stretch
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
    int Wrap 1
    string HAlignment "CENTER"
    string Text "one two three four\\nfive"
  control shotMore
    point Position 122 104
    point Size 110 48
    point BorderMin 4 4
    picture Normal panel 0 0 4 4 stretch
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
    int Wrap 1
    int Ellipsis 1
    string HAlignment "LEFT"
    string Text "first second third fourth fifth"
  control shotBottom
    point Position 8 204
    point Size 224 56
    point BorderMin 4 4
    picture Normal panel 0 0 4 4 stretch
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
    int Wrap 1
    string HAlignment "RIGHT"
    string VAlignment "BOTTOM"
    string Text "bottom\nlines"
)";

// The form "Frames" of the skin above on a device's screen.
class FramesScreen {
public:
    explicit FramesScreen(const char* device) : screen_(device)
    {
        screen_.write_picture("back", solid(4, 4, 0xF0F0F0));
        screen_.write_picture("panel", solid(4, 4, 0xC8D8E8));
        form_ = std::make_unique<vestro::Form>(nullptr, screen_.load_skin(frame_skin), u"Frames");
    }
    ~FramesScreen()
    {
        form_.reset();
        vestro::FormImpl::pump_messages();
    }

    std::unique_ptr<ControlFrame> frame(const std::u16string& id)
    {
        return std::make_unique<ControlFrame>(*form_, id, ControlMode::BY_ID);
    }
    vestro::Form& form() { return *form_; }
    platform::Surface shown() { return screen_.shown(); }

private:
    ControlScreen screen_;
    std::unique_ptr<vestro::Form> form_;
};

class FrameTest : public ::testing::Test {
protected:
    std::unique_ptr<ControlFrame> frame(const std::u16string& id) { return screen_.frame(id); }

    FramesScreen screen_{"pocketpc:240x320"};
};

struct LayoutCase {
    const char* what;
    std::u16string text;
    int width;
    std::vector<std::u16string> lines;
};

// Each case's text at its width gives its lines.
void expect_layouts(ControlFrame& frame, const std::vector<LayoutCase>& cases)
{
    for (const LayoutCase& c : cases) {
        frame.set_rect(Point{0, 0}, Size{c.width, 100});
        frame.set_text(c.text);
        EXPECT_EQ(frame.lines(), c.lines) << c.what;
    }
}

TEST_F(FrameTest, WrappedTextsBreakAtBlanksSeparatorsLineEndsAndTheWidth)
{
    // Each character is 8 pixels wide; 30 pixels hold three.
    const std::vector<LayoutCase> cases = {
        {"no two words fit", u"one two six", 30, {u"one", u"two", u"six"}},
        {"words that fit share a line", u"ab cd ef", 40, {u"ab cd", u"ef"}},
        {"a word wider than the frame keeps its line",
         u"abcdefgh ab cd",
         40,
         {u"abcdefgh", u"ab cd"}},
        {"a lone long word", u"abcdefghij", 30, {u"abcdefghij"}},
        {"two line-break texts", u"a\\n\\nb", 30, {u"a", u"", u"b"}},
        {"a trailing line-break text", u"ab\\n", 30, {u"ab", u""}},
        {"a backslash alone", u"a\\b", 30, {u"a\\b"}},
        {"a backslash at the end", u"ab\\", 30, {u"ab\\"}},
        {"newlines", u"a\nb\n", 100, {u"a", u"b", u""}},
        {"a tab and a zero-width space break", u"abc\tdef\u200Bghi", 30, {u"abc", u"def", u"ghi"}},
        {"a path breaks after its separators",
         u"/home/anna/Documents/trip.kmz",
         100,
         {u"/home/anna/", u"Documents/", u"trip.kmz"}},
        {"backslashes too", u"C:\\My\\Trips", 40, {u"C:\\", u"My\\", u"Trips"}},
        {"a blank is taken before a separator", u"at 50 km/h now", 40, {u"at 50", u"km/h", u"now"}},
        {"the empty text", u"", 30, {u""}},
        {"no room at all", u"a b", 0, {u"a", u"b"}},
        {"a separator after the blank taken opens no lone line",
         u"a /bbbbb",
         24,
         {u"a", u"/bbbbb"}},
        {"a separator after the blank taken still breaks a path",
         u"ab /cd/eeeee",
         40,
         {u"ab", u"/cd/", u"eeeee"}},
        {"a path after a sentence keeps its name",
         u"This file holds no recorded track: /media/anna/CARD 1/holiday-2026-12-17_1.kmz",
         160,
         {u"This file holds no", u"recorded track:", u"/media/anna/CARD", u"1/",
          u"holiday-2026-12-17_1.kmz"}},
        {"the rest before a line-break text stays", u"a /bbbbb\\nc", 24, {u"a", u"/bbbbb", u"c"}},
    };
    expect_layouts(*frame(u"wrapped"), cases);
}

// Whether `lines` are `text` from `at` on, cut only at a break character or a line-break text
// (which no line shows) or right after a separator that ends its line.
bool lines_rebuild(const std::vector<std::u16string>& lines, std::size_t line,
                   const std::u16string& text, std::size_t at, const std::u16string& line_break)
{
    const std::u16string& shown = lines[line];
    if (text.compare(at, shown.size(), shown) != 0)
        return false;
    at += shown.size();
    if (line + 1 == lines.size())
        return at == text.size();
    const bool after_separator = !shown.empty() && (shown.back() == u'/' || shown.back() == u'\\');
    if (after_separator && lines_rebuild(lines, line + 1, text, at, line_break))
        return true;
    if (at < text.size() && (text[at] < 33 || text[at] == 0x200B) &&
        lines_rebuild(lines, line + 1, text, at + 1, line_break))
        return true;
    return text.compare(at, line_break.size(), line_break) == 0 &&
           lines_rebuild(lines, line + 1, text, at + line_break.size(), line_break);
}

// Where a line wider than the room could have broken: a break character or a separator after
// its first character, a separator before its last.
bool breakable(const std::u16string& line)
{
    for (std::size_t i = 1; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c < 33 || c == 0x200B || ((c == u'/' || c == u'\\') && i + 1 < line.size()))
            return true;
    }
    return false;
}

// Random texts of words, blanks, line ends, the separators of paths and names, the line-break
// text and characters beyond Latin (a surrogate pair among them), at random widths: every
// character but the blanks and line-break texts it breaks at is kept, in order, and a line
// wider than the room has nowhere it could break.
TEST_F(FrameTest, WrappedTextKeepsEveryCharacterAtAnyWidth)
{
    const std::vector<std::u16string> pieces = {
        u"a",    u"b",      u"x",  u"9",  u" ",   u" ",       u"  ",   u"\t",         u"\n", u"/",
        u"\\",   u"-",      u"_",  u".",  u":",   u"n",       u"\\n",  u"é",          u"ß",  u"ж",
        u"日本", u"\u200B", u"ab", u"km", u"kmz", u"holiday", u"CARD", u"\U0001F600",
    };
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> width(0, 160);
    const auto wrapped = frame(u"wrapped");
    const vestro::Font font = wrapped->font();
    int losses = 0;
    for (int round = 0; round < 4000 && losses < 5; ++round) {
        std::u16string text;
        for (int n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        const int room = width(random);
        wrapped->set_rect(Point{0, 0}, Size{room, 100});
        wrapped->set_text(text);
        const std::vector<std::u16string>& lines = wrapped->lines();
        ASSERT_FALSE(lines.empty());
        const std::string shown = ::testing::PrintToString(lines);
        if (!lines_rebuild(lines, 0, text, 0, u"\\n")) {
            ++losses;
            ADD_FAILURE() << "a character lost at " << room
                          << " pixels: " << platform::utf16_to_utf8(text) << " gives " << shown;
        }
        for (const std::u16string& line : lines)
            EXPECT_FALSE(font.get_text_size(line).x > room && breakable(line))
                << "a line too wide at " << room
                << " pixels that could break: " << platform::utf16_to_utf8(line) << " of "
                << platform::utf16_to_utf8(text);
    }
}

// The words an ellipsis keeps in sight (here two: a port's "@ speed") break only at the blank
// before them, so they stay together on one line.
TEST_F(FrameTest, WrappedTextsKeepTheLastWordsTogether)
{
    const std::vector<LayoutCase> cases = {
        {"the speed goes below the name",
         u"demo-receiver @ 4800",
         120,
         {u"demo-receiver", u"@ 4800"}},
        {"a text that fits is one line", u"COM1: @ 4800", 120, {u"COM1: @ 4800"}},
        {"earlier words still break", u"a b c @ 57600", 32, {u"a b", u"c", u"@ 57600"}},
        {"kept words wider than the room stay one line", u"gps @ 57600", 40, {u"gps", u"@ 57600"}},
        {"a path's separator inside them breaks nothing",
         u"port a/b c/d",
         40,
         {u"port", u"a/b c/d"}},
        {"fewer words than are kept", u"demo-receiver@4800", 40, {u"demo-receiver@4800"}},
    };
    expect_layouts(*frame(u"port"), cases);
}

TEST_F(FrameTest, ANewWidthLaysTheTextOutAgain)
{
    const auto wrapped = frame(u"wrapped");
    wrapped->set_text(u"one two six");
    EXPECT_EQ(wrapped->lines().size(), 3u);
    wrapped->set_rect(Point{0, 0}, Size{100, 100});
    EXPECT_EQ(wrapped->lines(), (std::vector<std::u16string>{u"one two six"}));
}

TEST_F(FrameTest, WithoutWrapTheWholeTextIsOneLine)
{
    const auto single = frame(u"single");
    for (const std::u16string text : {u"one two six", u"a\nb", u"a\\nb", u""}) {
        single->set_text(text);
        EXPECT_EQ(single->lines(), (std::vector<std::u16string>{text}));
    }
}

TEST_F(FrameTest, TheSkinSizeIsTheLargerOfSizeAndTextExtent)
{
    const auto sized = frame(u"sized"); // Size 50 20, borders 30 15 on every side, no AutoSize
    sized->set_text(u"a text much wider than the frame");
    EXPECT_EQ(sized->text_extent(), (Size{60, 30}));
    EXPECT_EQ(sized->get_skin_size(), (Size{60, 30}));

    const auto automatic = frame(u"auto"); // Size 10 10, borders 2 3 and 4 5
    automatic->set_rect(Point{0, 0}, Size{200, 100});
    automatic->set_text(u"ab\ncdef");
    EXPECT_EQ(automatic->text_extent(), (Size{32 + 6, 32 + 8}));
    EXPECT_EQ(automatic->get_skin_size(), (Size{38, 40}));

    const auto single = frame(u"single"); // Size 30 100, no borders, no AutoSize
    single->set_text(u"abcdefgh");
    EXPECT_EQ(single->get_skin_size(), (Size{30, 100})) << "the skin size alone";
}

TEST_F(FrameTest, MeasuringKeepsTheExplicitBreaksOnly)
{
    const auto automatic = frame(u"auto"); // wrapped, borders 2 3 and 4 5
    automatic->set_rect(Point{0, 0}, Size{20, 100});
    const std::vector<std::pair<std::u16string, Size>> cases = {
        {u"ab\\ncdef\n", Size{32, 32}}, // a last break adds no line
        {u"abc def ghi", Size{88, 16}}, // blanks do not break
        {u"a\n\nb", Size{8, 48}},       // an empty line between two breaks counts
        {u"", Size{0, 0}},              // no line at all
    };
    for (const auto& [text, needed] : cases) {
        automatic->set_text(text);
        EXPECT_EQ(automatic->measure_text(), (needed + Size{6, 8}));
    }

    const auto single = frame(u"single"); // not wrapped: the text's own measure
    single->set_text(u"ab\ncdef");
    EXPECT_EQ(single->measure_text(), (Size{32, 32}));
}

// The rows of column x that are not the background, in the back buffer.
std::vector<int> ink_rows(BackBuffer& back, int x, int from, int to)
{
    std::vector<int> rows;
    for (int y = from; y < to; ++y)
        if (back.at(x, y) != 0x000000)
            rows.push_back(y);
    return rows;
}

TEST_F(FrameTest, LinesThatDoNotFitEndWithAnEllipsisCutByTheFrame)
{
    // Four lines 20 pixels high in a frame 50 high at (10, 10): "a" and "b" are drawn, U+2026
    // takes the place of "c" and is cut at the frame's bottom; "d" is not drawn. A box of the
    // fixed font covers rows 4 to 15 of its line.
    const auto tight = frame(u"tight");
    ASSERT_EQ(tight->lines().size(), 4u);
    BackBuffer back(100, 100);
    tight->paint(back.canvas(), Point{0, 0}, Size{100, 100});
    EXPECT_EQ(ink_rows(back, 12, 0, 100),
              (std::vector<int>{14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 34, 35, 36,
                                37, 38, 39, 40, 41, 42, 43, 44, 45, 54, 55, 56, 57, 58, 59}));
    EXPECT_EQ(back.at(12, 54), 0xFFFFFFu);
}

// The lines a frame leaves out are told to a listening recorder as one cut of its whole text.
TEST_F(FrameTest, LinesLeftOutAreToldToARecorderOfCuts)
{
    const auto tight = frame(u"tight");
    BackBuffer back(100, 100);
    platform::TextCutRecorder cuts;
    tight->paint(back.canvas(), Point{0, 0}, Size{100, 100});
    ASSERT_EQ(cuts.cuts().size(), 1u);
    EXPECT_EQ(cuts.cuts()[0].kind, platform::TextCutKind::ellipsis);
    EXPECT_EQ(cuts.cuts()[0].text, tight->text());
    EXPECT_EQ(cuts.cuts()[0].width, 80);
    EXPECT_EQ(cuts.cuts()[0].room, 50);
}

TEST_F(FrameTest, ADisabledFrameUsesTheDisabledColourEvenWhenTheSkinGivesNone)
{
    const auto red = frame(u"red");
    BackBuffer back(100, 150, 0xFFFFFF);
    red->paint(back.canvas(), Point{0, 0}, Size{100, 150});
    EXPECT_EQ(back.at(11, 108), 0xFF0000u);
    red->set_enabled(false);
    red->paint(back.canvas(), Point{0, 0}, Size{100, 150});
    EXPECT_EQ(back.at(11, 108), 0x000000u) << "the four bytes of the missing colour are 0";
}

TEST_F(FrameTest, TheSameTextChangesNothingAndFramesAreNeverHit)
{
    const auto single = frame(u"single");
    single->set_text(u"x");
    const auto lines = single->lines();
    single->set_text(u"x");
    EXPECT_EQ(single->lines(), lines);
    EXPECT_FALSE(single->contains(Point{5, 5}));
    EXPECT_FALSE(single->want_focus());
}

struct ScreenshotCase {
    const char* device;
    const char* golden;
};

class FrameScreenshot : public ::testing::TestWithParam<ScreenshotCase> {};

TEST_P(FrameScreenshot, FramesInTheirStatesMatchTheirScreenshot)
{
    FramesScreen screen(GetParam().device);
    std::vector<std::unique_ptr<ControlFrame>> frames;
    for (const char16_t* id : {u"shotTitle", u"shotLeft", u"shotRight", u"shotCut", u"shotWrap",
                               u"shotMore", u"shotBottom"})
        frames.push_back(screen.frame(id));
    frames[1]->set_enabled(false);
    screen.form().reset_paint();
    expect_matches_golden(screen.shown(), GetParam().golden);
}

INSTANTIATE_TEST_SUITE_P(Scales, FrameScreenshot,
                         ::testing::Values(ScreenshotCase{"pocketpc:240x320", "frames_240x320.png"},
                                           ScreenshotCase{"pocketpc:480x640",
                                                          "frames_480x640.png"}));

// The layout's promises for any text: wrapped lines hold no newline, lines come from the text in
// order, and the frame paints and measures without fault.
void expect_sound_layout(ControlFrame& frame, const std::u16string& text)
{
    std::size_t at = 0;
    for (const std::u16string& line : frame.lines()) {
        if (frame.wrap()) {
            EXPECT_EQ(line.find(u'\n'), std::u16string::npos);
        }
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::u16string::npos) << "a line that is not in the text";
        at = found + line.size();
    }
    EXPECT_LE(frame.lines().size(), text.size() + 1);
    BackBuffer back(240, 320);
    frame.paint(back.canvas(), Point{0, 0}, Size{240, 320});
    const Size measured = frame.measure_text();
    EXPECT_GE(measured.x, 0);
    EXPECT_GE(measured.y, 0);
}

TEST_F(FrameTest, HostileTextsAreLaidOutAndDrawnSafely)
{
    std::u16string mixed;
    for (int i = 0; mixed.size() < 100000; ++i) {
        const char16_t units[] = {u'a',   0xD800, u' ',   0xDC00, 0x0001, u'\\',  u'n',
                                  0x200B, u'\n',  0xDBFF, 0xDFFF, u'\t',  0x007F, u'\r'};
        mixed += units[(i * 7) % std::size(units)];
    }
    const std::vector<std::u16string> texts = {
        std::u16string(100000, u'a'),
        std::u16string(100000, u'\x01'),
        std::u16string(100000, u'\n'),
        std::u16string(100000, u' '),
        std::u16string(50000, u'\\') + u"n",
        std::u16string(100000, 0xD800),
        mixed,
    };
    const auto wrapped = frame(u"wrapped");
    const auto single = frame(u"single");
    const auto tight = frame(u"tight");
    for (const std::u16string& text : texts) {
        for (ControlFrame* each : {wrapped.get(), single.get(), tight.get()}) {
            each->set_text(text);
            expect_sound_layout(*each, text);
        }
        wrapped->set_rect(Point{0, 0}, Size{1, 100});
        expect_sound_layout(*wrapped, text);
        wrapped->set_rect(Point{0, 0}, Size{30, 100});
    }
}

} // namespace
