// The scroll bar: the clamps of range, page and position, the layout of its five parts, presses
// and their auto-repeat, the thumb drag, the scroll events, the refused skin range, and its look.

#include <gtest/gtest.h>

#include "platform/device/clock.h"
#include "platform/text/utf8.h"
#include "tests/ui/support/back_buffer.h"
#include "tests/ui/support/form_fixture.h"
#include "tests/ui/support/golden.h"
#include "tests/ui/support/picture_files.h"
#include "ui/controls/control_scroll_bar.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"

#include <climits>
#include <memory>

using vestro::ControlMode;
using vestro::ControlScrollBar;
using vestro::Point;
using vestro::Size;

namespace {

// The parts style gives both arrows a fixed size of 10 and names the kind each part draws with.
// barRefused sets Min and Page in the skin, and the bar turns both down with a notice.
const char* const bar_skin = R"(skin "Marvento_test"
resolution 240 320
style parts
  int MinButtonSize 10
  int MaxButtonSize 10
  string KindMin "ArrowMin"
  string KindMax "ArrowMax"
  string KindSpace "Space"
  string KindTrack "Thumb"
form Bars
  point Size 240 320
  control barV
    use parts
    point Position 0 0
    point Size 12 100
    int Vertical 1
  control barH
    use parts
    point Position 20 0
    point Size 100 12
  control barRefused
    int Min 5
    int Page 3
kind ArrowMin
  picture Normal arrow 0 0 10 10 stretch
  picture Pressed pressed 0 0 10 10 stretch
  picture Disabled grey 0 0 10 10 stretch
kind ArrowMax
  picture Normal arrow 0 0 10 10 stretch
  picture Pressed pressed 0 0 10 10 stretch
  picture Disabled grey 0 0 10 10 stretch
kind Space
  picture Normal space 0 0 10 10 stretch
  picture Pressed pressed 0 0 10 10 stretch
kind Thumb
  picture Normal thumb 0 0 4 4 12 12 16 16 stretch
  picture Pressed thumbdown 0 0 4 4 12 12 16 16 stretch
  picture Disabled grey 0 0 4 4 12 12 16 16 stretch
)";

// A form that counts the scroll events of each bar.
class BarForm : public vestro::Form {
public:
    explicit BarForm(vestro::Properties& skin) : Form(nullptr, skin, u"Bars") {}
    // Records the sender's id and position at each scroll event, so a test sees which bar moved
    // and to where.
    void on_scroll_broadcast(vestro::Control& sender) override
    {
        const auto& bar = static_cast<ControlScrollBar&>(sender);
        events.push_back(platform::utf16_to_utf8(sender.id()) + " " +
                         std::to_string(bar.get_position()));
    }
    std::vector<std::string> events;
};

struct Placed {
    Point position;
    Size size;
};

// Pairs a part's position and size, so a test can compare whole places at once.
Placed placed(const vestro::Control& c)
{
    return Placed{c.position(), c.size()};
}

// Writes a place as "x,y WxH", e.g. "0,90 12x10", so a mismatch prints both places readably.
std::string describe(const Placed& p)
{
    return std::to_string(p.position.x) + "," + std::to_string(p.position.y) + " " +
           std::to_string(p.size.x) + "x" + std::to_string(p.size.y);
}

class ControlScrollBarTest : public ::testing::Test {
protected:
    ControlScrollBarTest()
    {
        // The pictures are written as PNG files, and the skin text is compiled. The compiled bytes
        // are then saved and loaded at 240x320, and the form is active from the start.
        platform::set_screen_size(240, 320);
        write_png(folder_.file("arrow.png"), solid(10, 10, 0x2040A0));
        write_png(folder_.file("pressed.png"), solid(10, 10, 0xE06010));
        write_png(folder_.file("grey.png"), solid(16, 16, 0x909090));
        write_png(folder_.file("space.png"), solid(10, 10, 0xD0D8E0));
        // Both thumb pictures have an 8x8 middle (rows and columns 4 to 11) in a second colour, so
        // the screenshot tells the middle and the edges apart.
        PixelRows thumb = solid(16, 16, 0x304050);
        PixelRows thumb_down = solid(16, 16, 0x205020);
        for (int i = 4; i < 12; ++i)
            for (int j = 4; j < 12; ++j) {
                thumb[i][j] = 0x7090B0;
                thumb_down[i][j] = 0x60C060;
            }
        write_png(folder_.file("thumb.png"), thumb);
        write_png(folder_.file("thumbdown.png"), thumb_down);
        const auto bytes = folder_.compile(bar_skin);
        // An empty result means the compile failed; the failure message then shows the compiler's
        // error file.
        EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
        folder_.write("case.skin", bytes);
        skin_.load_skin(platform::utf8_to_utf16(folder_.file("case.skin").string()), Size{240, 320},
                        Size{240, 320});
        form_ = std::make_unique<BarForm>(skin_);
        form_->set_active(true);
    }
    ~ControlScrollBarTest() override
    {
        // The form is ended, and pending messages pumped, before the folder and skin members are
        // destroyed.
        form_.reset();
        vestro::FormImpl::pump_messages();
    }

    BarForm& form() { return *form_; }
    std::unique_ptr<ControlScrollBar> bar(const std::u16string& id)
    {
        return std::make_unique<ControlScrollBar>(form(), id, ControlMode::BY_ID);
    }
    // A tap pressed at the centre of a part (and released there when `release`).
    void press(const vestro::Control& part, bool release = true)
    {
        // The centre uses integer halves: the vertical max arrow at (0, 90), 12x10, is pressed at
        // (6, 95). The tap goes through the form, which picks the part under the point.
        const Point centre = part.position() + Point{part.size().x / 2, part.size().y / 2};
        form().on_pointer_down(centre, false);
        if (release)
            form().on_pointer_up(centre, false);
    }

    SkinTestFolder folder_;
    vestro::Properties skin_;
    std::unique_ptr<BarForm> form_;
};

TEST_F(ControlScrollBarTest, RangePageAndPositionKeepTheirInvariants)
{
    enum Op { range, page, position };
    // a and b are the arguments, with b used only by range. min, max, page and position are what
    // the bar must report after the step.
    struct Step {
        Op op;
        int a;
        int b;
        int min, max, page, position;
    };
    // A new bar has the empty range 0..0, so its page is 0.
    const std::vector<std::vector<Step>> runs = {
        {{range, 0, 100, 0, 100, 0, 0},
         {page, 10, 0, 0, 100, 10, 0},
         {position, 95, 0, 0, 100, 10, 90},
         {position, -5, 0, 0, 100, 10, 0},
         {page, 200, 0, 0, 100, 100, 0}},
        {{range, 10, 5, 10, 10, 0, 10}},
        {{range, 0, 100, 0, 100, 0, 0},
         {page, 1, 0, 0, 100, 1, 0},
         {position, 70, 0, 0, 100, 1, 70},
         {range, 0, 50, 0, 50, 1, 49},
         {page, -3, 0, 0, 50, 0, 49}},
        // The extremes of the integers neither overflow nor lose the invariants.
        {{range, INT_MIN, INT_MAX, INT_MIN, INT_MAX, 0, 0},
         {position, INT_MAX, 0, INT_MIN, INT_MAX, 0, INT_MAX},
         {page, INT_MAX, 0, INT_MIN, INT_MAX, INT_MAX, 0},
         {position, INT_MIN, 0, INT_MIN, INT_MAX, INT_MAX, INT_MIN}},
    };
    // Worked: position 95 clamps to max − page = 90, and page 200 clamps to the range width 100,
    // pulling the position to 0. The reversed range 10..5 collapses to 10..10. Shrinking 0..100 to
    // 0..50 with page 1 moves 70 to 49, and a negative page becomes 0. Over INT_MIN..INT_MAX, page
    // INT_MAX moves position INT_MAX to INT_MAX − INT_MAX = 0. Each run starts from a new bar.
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto b = bar(u"barV");
        for (std::size_t s = 0; s < runs[r].size(); ++s) {
            const Step& step = runs[r][s];
            if (step.op == range)
                b->set_range(step.a, step.b);
            else if (step.op == page)
                b->set_page(step.a);
            else
                b->set_position(step.a);
            const std::string at = "run " + std::to_string(r) + " step " + std::to_string(s);
            EXPECT_EQ(b->get_min(), step.min) << at;
            EXPECT_EQ(b->get_max(), step.max) << at;
            EXPECT_EQ(b->get_page(), step.page) << at;
            EXPECT_EQ(b->get_position(), step.position) << at;
        }
    }
}

TEST_F(ControlScrollBarTest, EveryChangeOfThePositionAndNoOtherRaisesOneScrollEvent)
{
    const auto b = bar(u"barV");
    // Only changes of the position report. 20 reports once, the repeated 20 not at all, and 500
    // clamps to 90 and reports. The unchanged page reports nothing, and the shrunk range moves 90
    // to 50 − 10 = 40 and reports that.
    b->set_range(0, 100);
    b->set_page(10);
    b->set_position(20);
    b->set_position(20);
    b->set_position(500);
    b->set_page(10);
    b->set_range(0, 50); // the position 90 no longer fits
    EXPECT_EQ(form().events, (std::vector<std::string>{"barV 20", "barV 90", "barV 40"}));
}

TEST_F(ControlScrollBarTest, ThePartsShareTheBarInProportionToPageAndPosition)
{
    const auto v = bar(u"barV");
    const auto h = bar(u"barH");
    // before, thumb and after are the expected places of the space before the thumb, the thumb
    // itself, and the space after it.
    struct Case {
        ControlScrollBar* bar;
        int max, page, position;
        Placed before, thumb, after;
    };
    // Travel 100 - 10 - 10 - 8 = 72 along either bar.
    const Case cases[] = {
        {v.get(), 100, 50, 0, {{0, 10}, {12, 0}}, {{0, 10}, {12, 44}}, {{0, 54}, {12, 36}}},
        {v.get(), 100, 50, 50, {{0, 10}, {12, 36}}, {{0, 46}, {12, 44}}, {{0, 90}, {12, 0}}},
        {v.get(), 100, 10, 45, {{0, 10}, {12, 32}}, {{0, 42}, {12, 16}}, {{0, 58}, {12, 32}}},
        // Equal min and max: the thumb fills the whole travel.
        {v.get(), 0, 0, 0, {{0, 10}, {12, 0}}, {{0, 10}, {12, 80}}, {{0, 90}, {12, 0}}},
        {h.get(), 100, 50, 0, {{30, 0}, {0, 12}}, {{30, 0}, {44, 12}}, {{74, 0}, {36, 12}}},
        {h.get(), 100, 10, 45, {{30, 0}, {32, 12}}, {{62, 0}, {16, 12}}, {{78, 0}, {32, 12}}},
    };
    // With page 50 of range 100, the thumb is 8 plus half of 72, so 44 long. The other 36 lies all
    // after it at position 0 and all before it at position 50, the largest position. barH starts
    // at x 20, so its travel begins at 30, after its 10-wide arrow.
    for (const Case& c : cases) {
        c.bar->set_range(0, c.max);
        c.bar->set_page(c.page);
        c.bar->set_position(c.position);
        const std::string at = platform::utf16_to_utf8(c.bar->id()) + " page " +
                               std::to_string(c.page) + " at " + std::to_string(c.position);
        EXPECT_EQ(describe(placed(c.bar->space_before())), describe(c.before)) << at;
        EXPECT_EQ(describe(placed(c.bar->thumb())), describe(c.thumb)) << at;
        EXPECT_EQ(describe(placed(c.bar->space_after())), describe(c.after)) << at;
    }
    EXPECT_EQ(describe(placed(v->min_button())), "0,0 12x10") << "arrows span the bar";
    EXPECT_EQ(describe(placed(v->max_button())), "0,90 12x10");
    EXPECT_EQ(describe(placed(h->max_button())), "110,0 10x12");

    // A bar with no length along it puts every part at the origin.
    v->set_rect(Point{5, 5}, Size{12, 0});
    EXPECT_EQ(describe(placed(v->space_before())), "0,0 0x0");
    EXPECT_EQ(describe(placed(v->thumb())), "0,0 12x80") << "the thumb keeps its last size";
}

TEST_F(ControlScrollBarTest, ArrowsMoveByAStepAndTheFreeSpaceByAPage)
{
    const auto b = bar(u"barV");
    b->set_range(0, 100);
    b->set_page(20);
    b->set_position(40);
    // At position 40 with page 20, each arrow moves one step and each space one page of 20. press
    // taps the centre of each part, which lies on that part.
    press(b->max_button());
    EXPECT_EQ(b->get_position(), 41);
    press(b->min_button());
    EXPECT_EQ(b->get_position(), 40);
    press(b->space_after());
    EXPECT_EQ(b->get_position(), 60);
    press(b->space_before());
    EXPECT_EQ(b->get_position(), 40);
    press(b->thumb());
    EXPECT_EQ(b->get_position(), 40) << "a press on the thumb moves nothing";
    EXPECT_FALSE(b->thumb().want_focus());
}

TEST_F(ControlScrollBarTest, AHeldArrowRepeatsAfterSixTicksAndEveryTickAfterThat)
{
    const auto b = bar(u"barV");
    b->set_range(0, 10);
    b->set_page(5);
    press(b->max_button(), false);
    EXPECT_EQ(b->get_position(), 1) << "the press moves at once";
    // A held arrow has a non-zero timer id. It is kept so the stale id can be sent again after the
    // release.
    const std::uint32_t timer = b->max_button().timer_id();
    ASSERT_NE(timer, 0u);
    std::vector<int> positions;
    // Ticks 1 to 5 leave the position at 1, and each later tick adds one, up to the largest
    // position 10 − 5 = 5.
    for (int tick = 1; tick <= 9; ++tick) {
        b->dispatch_timer(timer);
        positions.push_back(b->get_position());
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 1, 1, 1, 1, 2, 3, 4, 5})) << "the range stops it";

    // The release at the arrow's corner ends the hold. Dispatching the old id afterwards moves
    // nothing, as the reset to 0 shows.
    form().on_pointer_up(b->max_button().position(), false);
    EXPECT_EQ(b->max_button().timer_id(), 0u) << "the release stops the repeat";
    b->set_position(0);
    b->dispatch_timer(timer);
    EXPECT_EQ(b->get_position(), 0);
}

TEST_F(ControlScrollBarTest, TheRepeatRunsOnTheFormsTimerEveryTenthOfASecond)
{
    // The fake clock starts at 50000. Each advance of 100 followed by a message pump gives the
    // same pattern as the direct dispatches above.
    platform::FakeClock clock(50000);
    const auto b = bar(u"barV");
    b->set_range(0, 100);
    b->set_page(10);
    press(b->max_button(), false);
    std::vector<int> positions;
    for (int tick = 1; tick <= 8; ++tick) {
        clock.advance(100);
        vestro::FormImpl::pump_messages();
        positions.push_back(b->get_position());
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 1, 1, 1, 1, 2, 3, 4}));
    form().on_pointer_up(b->max_button().position(), false);
    // A full second after the release brings no further step.
    clock.advance(1000);
    vestro::FormImpl::pump_messages();
    EXPECT_EQ(b->get_position(), 4);
}

TEST_F(ControlScrollBarTest, TheDraggedThumbFollowsThePointerOverTheTravel)
{
    const auto b = bar(u"barV");
    b->set_range(0, 100);
    b->set_page(50);
    // Thumb 44 high at y 10; grabbed 10 below its top.
    form().on_pointer_down(Point{6, 20}, false);
    EXPECT_EQ(b->get_position(), 0);
    struct Move {
        int y;
        int position;
    };
    // (y - 10 - 10) / 72 of the range, truncated; an integer division would give 0 throughout.
    const Move moves[] = {{46, 36}, {21, 1}, {20, 0}, {-40, 0}, {56, 50}, {300, 50}};
    // Worked: y 46 gives (46 − 20) / 72 × 100 = 36.1, so 36. y 56 gives exactly 50, the largest
    // position with page 50. Points further out clamp to 0 and 50.
    for (const Move& m : moves) {
        form().on_pointer_move(Point{6, m.y});
        EXPECT_EQ(b->get_position(), m.position) << "pointer at " << m.y;
    }
    form().on_pointer_up(Point{6, 300}, false);
    form().on_pointer_move(Point{6, 30});
    EXPECT_EQ(b->get_position(), 50) << "a released thumb no longer follows";

    // A pressed arrow does not drag.
    press(b->min_button(), false);
    form().on_pointer_move(Point{6, 60});
    // The press moves 50 to 49 at once, and the later move leaves it there.
    EXPECT_EQ(b->get_position(), 49);
}

TEST_F(ControlScrollBarTest, AtSkinScaleTwoTheArrowsAndTheThumbsBordersDouble)
{
    // The screen is set to twice the size before the same compiled skin is loaded at 480x640.
    platform::set_screen_size(480, 640);
    vestro::Properties large;
    large.load_skin(platform::utf8_to_utf16(folder_.file("case.skin").string()), Size{480, 640},
                    Size{480, 640});
    ASSERT_EQ(large.get_scale(), 2);
    {
        // The scaled form and bar live in this block, so both are gone before the screen size is
        // set back. The bar, declared after the form, is destroyed first.
        BarForm scaled(large);
        ControlScrollBar b(scaled, u"barV", ControlMode::BY_ID);
        b.set_range(0, 100);
        b.set_page(50);
        // Travel 200 - 20 - 20 - 16 = 144.
        EXPECT_EQ(describe(placed(b.min_button())), "0,0 24x20");
        // The thumb is 16 plus half of 144, so 88 long, below the 20-long arrow; the other 72 lies
        // after it, and the bar is 24 wide.
        EXPECT_EQ(describe(placed(b.thumb())), "0,20 24x88");
        EXPECT_EQ(describe(placed(b.space_after())), "0,108 24x72");
        EXPECT_EQ(describe(placed(b.max_button())), "0,180 24x20");
    }
    // The screen size is set back to the fixture's 240x320.
    platform::set_screen_size(240, 320);
}

TEST_F(ControlScrollBarTest, ARangeOrPageInTheSkinIsRefusedWithANotice)
{
    // The catcher collects the notices raised while the bar is built: one per refused skin value,
    // Min first and then Page. The bar keeps its default 0 for both.
    MessageBoxCatcher boxes;
    const auto b = bar(u"barRefused");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const auto& box : boxes.boxes)
        EXPECT_EQ(box.caption, u"Unsupported");
    EXPECT_NE(boxes.boxes[0].text.find(u"Min"), std::u16string::npos);
    EXPECT_NE(boxes.boxes[1].text.find(u"Page"), std::u16string::npos);
    EXPECT_EQ(b->get_min(), 0);
    EXPECT_EQ(b->get_page(), 0);
}

TEST_F(ControlScrollBarTest, BarsDrawTheirPartsInEachState)
{
    const auto v = bar(u"barV");
    const auto h = bar(u"barH");
    v->set_range(0, 100);
    v->set_page(30);
    v->set_position(20);
    h->set_range(0, 100);
    h->set_page(50);
    // Above: the horizontal thumb pressed and dragged; below: both bars disabled.
    form().on_pointer_down(h->thumb().position() + Point{2, 2}, false);
    // The horizontal thumb, pressed 2 pixels inside its corner, is dragged 18 to the right and
    // painted while still held.
    form().on_pointer_move(h->thumb().position() + Point{20, 2});
    BackBuffer pressed(130, 100, 0xFFFFFF);
    // Container::paint is named explicitly so that version draws the form into the white buffer.
    form().vestro::Container::paint(pressed.canvas(), Point{0, 0}, Size{130, 100});
    // The release, the new position 70 and disabling both bars make the second state.
    form().on_pointer_up(h->thumb().position(), false);
    v->set_position(70);
    v->set_enabled(false);
    h->set_enabled(false);
    BackBuffer disabled(130, 100, 0xFFFFFF);
    form().vestro::Container::paint(disabled.canvas(), Point{0, 0}, Size{130, 100});

    // The two 130x100 paintings are stacked into one 130x200 surface, pressed above and disabled
    // below, for a single golden comparison.
    platform::Surface both(130, 200);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 130; ++x) {
            both.set_pixel(x, y, pressed.pixels().pixel(x, y));
            both.set_pixel(x, y + 100, disabled.pixels().pixel(x, y));
        }
    expect_matches_golden(both, "scroll_bar_states.png");
}

} // namespace
