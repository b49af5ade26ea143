// Panels: the embedded template with its background, children placed and reached through the
// panel, events and focus going up through it, the enabled state going down, the fatal missing
// template, and the auto-scroll panel's client area and scroll bars.

#include <gtest/gtest.h>

#include "platform/text/utf8.h"
#include "tests/ui/support/back_buffer.h"
#include "tests/ui/support/form_fixture.h"
#include "tests/ui/support/golden.h"
#include "tests/ui/support/picture_files.h"
#include "ui/controls/control_button.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/control_panel_auto_scroll.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"

#include <memory>

using vestro::ClickInfo;
using vestro::ControlMode;
using vestro::ControlPanel;
using vestro::ControlPanelAutoScroll;
using vestro::Point;
using vestro::Size;

namespace {

// Skin for the panel tests. pnlAuto is built by the form through its auto line; the other panels
// are created by the tests. pnlMissing and pnlBadKind name a template and a kind that do not
// exist. pnlBorders has both borders, scroll borders and bar sizes for the layout arithmetic.
// Inner is the template whose background and two buttons go into templated panels.
const char* const panel_skin = R"(skin "Marvento_test"
resolution 240 320
form Host
  point Size 240 320
  auto pnlAuto Auto.Panel
  control pnlAuto
    point Position 10 10
    point Size 100 60
    string FormTemplate "Inner"
  control pnlBare
    point Position 0 200
    point Size 40 40
    picture Background red 0 0 10 10 stretch
    picture Focus frame 0 0 2 2 14 14 16 16
  control pnlEmpty
    point Position 50 200
    point Size 40 40
  control pnlOwn
    point Position 120 10
    point Size 100 60
    string FormTemplate "Inner"
    picture Background red 0 0 10 10 stretch
  control pnlMissing
    point Size 10 10
    string FormTemplate "NoSuchTemplate"
  control pnlBadKind
    point Size 10 10
    string KindScroll "NoSuchKind"
  control pnlScroll
    point Position 0 0
    point Size 200 200
    int ScrollWidth 10
    string KindScroll "VBar"
    string KindHScroll "HBar"
  control pnlBorders
    point Position 10 20
    point Size 100 80
    point BorderMin 2 3
    point BorderMax 4 5
    point ScrollBorderMin 1 2
    int ScrollWidth 6
    int ScrollHeight 8
    string KindScroll "VBar"
    string KindHScroll "HBar"
form Inner
  point Size 100 60
  picture Background green 0 0 10 10 stretch
  auto btnA Auto.Button
  auto btnB Auto.Button
  control btnA
    point Position 10 10
    point Size 30 20
    picture Normal blue 0 0 10 10 stretch
    picture Disabled grey 0 0 10 10 stretch
  control btnB
    point Position 50 10
    point Size 40 20
    string AnchorX "BOTH_SIDE"
    picture Normal blue 0 0 10 10 stretch
    picture Disabled grey 0 0 10 10 stretch
kind VBar
  int Vertical 1
kind HBar
  int Vertical 0
)";

// A form that notes the events reaching it.
class HostForm : public vestro::Form {
public:
    // Builds the skin's "Host" form. Clicks are recorded as the sender's id and the click point,
    // so tests can check both who clicked and where.
    explicit HostForm(vestro::Properties& skin) : Form(nullptr, skin, u"Host") {}
    void on_click_broadcast(vestro::Control& sender, const ClickInfo& info) override
    {
        events.push_back("click " + platform::utf16_to_utf8(sender.id()) + " " +
                         std::to_string(info.x) + "," + std::to_string(info.y));
    }
    std::vector<std::string> events;
};

class ControlPanelTest : public ::testing::Test {
protected:
    ControlPanelTest()
    {
        platform::set_screen_size(240, 320);
        write_png(folder_.file("red.png"), solid(10, 10, 0xC03020));
        write_png(folder_.file("green.png"), solid(10, 10, 0x30A040));
        write_png(folder_.file("blue.png"), solid(10, 10, 0x3060C0));
        write_png(folder_.file("grey.png"), solid(10, 10, 0x808080));
        // A masked picture is white where its mask is black: the mask is laid on first.
        PixelRows frame = solid(16, 16, 0xF0E020);
        for (int y = 2; y < 14; ++y)
            for (int x = 2; x < 14; ++x)
                frame[y][x] = 0xFFFFFF;
        write_bmp(folder_.file("frame.bmp"), frame);
        PixelRows mask = solid(16, 16, 0xFFFFFF);
        for (int y = 2; y < 14; ++y)
            for (int x = 2; x < 14; ++x)
                mask[y][x] = 0;
        write_bmp(folder_.file("frame_1.bmp"), mask);
        const auto bytes = folder_.compile(panel_skin);
        EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
        folder_.write("case.skin", bytes);
        skin_.load_skin(platform::utf8_to_utf16(folder_.file("case.skin").string()), Size{240, 320},
                        Size{240, 320});
        form_ = std::make_unique<HostForm>(skin_);
        form_->set_active(true);
    }
    ~ControlPanelTest() override
    {
        form_.reset();
        vestro::FormImpl::pump_messages();
    }

    HostForm& form() { return *form_; }
    ControlPanel& auto_panel()
    {
        // The form created pnlAuto from the skin's auto line; the cast assumes it is a
        // ControlPanel.
        return static_cast<ControlPanel&>(*form().find_control(u"pnlAuto"));
    }
    vestro::ControlButton& child(ControlPanel& panel, const std::u16string& id)
    {
        // Children live in the panel's own container, not the form's, so they are looked up there.
        return static_cast<vestro::ControlButton&>(*panel.panel_container().find_control(id));
    }

    SkinTestFolder folder_;
    vestro::Properties skin_;
    std::unique_ptr<HostForm> form_;
};

TEST_F(ControlPanelTest, TheSkinClassBuildsThePanelWithTheTemplatesChildrenPlacedInsideIt)
{
    ControlPanel& panel = auto_panel();
    // Both template buttons are created, and the panel's container is the one they belong to.
    ASSERT_EQ(panel.panel_container().controls().size(), 2u);
    EXPECT_EQ(panel.get_container(), &panel.panel_container());
    // Template positions are offset by the panel's place: (10, 10) + (10, 10).
    EXPECT_EQ(child(panel, u"btnA").position(), (Point{20, 20}));
    EXPECT_EQ(child(panel, u"btnB").size(), (Size{40, 20}));

    // A wider panel moves nothing anchored at the left but stretches what is anchored on both
    // sides; the skin size covers what the stretched child needs.
    panel.set_rect(Point{0, 100}, Size{150, 60});
    // btnA keeps its template offset from the new panel origin. btnB, anchored on both sides,
    // grows by the 50 extra pixels, from 40 to 90.
    EXPECT_EQ(child(panel, u"btnA").position(), (Point{10, 110}));
    EXPECT_EQ(child(panel, u"btnB").size(), (Size{90, 20}));
    EXPECT_EQ(panel.get_skin_size(), (Size{100, 60}));

    // Reloading builds the children anew from the template.
    panel.load_properties();
    EXPECT_EQ(panel.panel_container().controls().size(), 2u);
    EXPECT_NE(panel.panel_container().find_control(u"btnA"), nullptr);
}

TEST_F(ControlPanelTest, BackgroundsAndHitsFollowTheTemplateAndThePicturesOpacity)
{
    const auto bare = std::make_unique<ControlPanel>(form(), u"pnlBare", ControlMode::BY_ID);
    const auto empty = std::make_unique<ControlPanel>(form(), u"pnlEmpty", ControlMode::BY_ID);
    const auto own = std::make_unique<ControlPanel>(form(), u"pnlOwn", ControlMode::BY_ID);
    ControlPanel& templated = auto_panel();

    EXPECT_TRUE(bare->panel_container().controls().empty()) << "an empty template has no children";
    EXPECT_NE(bare->background().get_bitmap(), nullptr);
    // pnlOwn's red background is replaced by Inner's green, so it shares the templated panel's
    // bitmap.
    EXPECT_EQ(own->background().get_bitmap(), templated.background().get_bitmap())
        << "the template's own background wins over the panel's";
    EXPECT_NE(own->background().get_bitmap(), bare->background().get_bitmap());

    struct Hit {
        const ControlPanel* panel;
        Point point;
        bool hit;
    };
    // bare covers x 0 to 39 and y 200 to 239, so x 40 misses. empty has no background and no
    // children, so it is never hit. pnlAuto is hit on its background at (15, 15) and on btnA at
    // (25, 25), but (110, 15) lies past its 100 pixels starting at x 10.
    const Hit hits[] = {
        {bare.get(), {0, 200}, true},   {bare.get(), {39, 239}, true},
        {bare.get(), {40, 239}, false}, {empty.get(), {60, 210}, false},
        {&templated, {15, 15}, true},   {&templated, {25, 25}, true},
        {&templated, {110, 15}, false},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(h.panel->contains(h.point), h.hit)
            << platform::utf16_to_utf8(h.panel->id()) << " at " << h.point.x << "," << h.point.y;
}

TEST_F(ControlPanelTest, TapsReachTheChildAndItsClickGoesUpThroughThePanelToTheForm)
{
    // btnA sits at (20, 20), so the tap lands at (25, 25). The click reports that form point and
    // btnA as sender.
    const Point inside_a = child(auto_panel(), u"btnA").position() + Point{5, 5};
    form().on_pointer_down(inside_a, false);
    form().on_pointer_up(inside_a, false);
    ASSERT_EQ(form().events.size(), 1u);
    EXPECT_EQ(form().events[0], "click btnA 25,25");
}

TEST_F(ControlPanelTest, AFocusedChildFocusesThePanelAndADisabledPanelTakesItAway)
{
    const auto other = std::make_unique<ControlPanel>(form(), u"pnlOwn", ControlMode::BY_ID);
    ControlPanel& panel = auto_panel();
    vestro::ControlButton& a = child(panel, u"btnA");
    // Buttons take no focus unless asked to. Focusing the other panel first makes the panel start
    // unfocused.
    a.set_want_focus(true);
    other->set_focus();
    ASSERT_FALSE(panel.is_focused());

    a.set_focus();
    EXPECT_TRUE(panel.is_focused());
    EXPECT_TRUE(a.is_focused());

    // Disabling the panel reaches every child and removes focus from both the child and the panel.
    panel.set_enabled(false);
    EXPECT_FALSE(a.is_enabled());
    EXPECT_FALSE(child(panel, u"btnB").is_enabled());
    EXPECT_FALSE(a.is_focused());
    EXPECT_FALSE(panel.is_focused());
    EXPECT_EQ(a.current_state(), vestro::ButtonState::disabled);

    panel.set_enabled(true);
    EXPECT_TRUE(a.is_enabled());
}

TEST_F(ControlPanelTest, AMissingTemplateOrScrollBarKindIsFatal)
{
    // Both constructors run in a child process that exits with code 3; the message names the
    // missing template or kind.
    EXPECT_EXIT(ControlPanel(form(), u"pnlMissing", ControlMode::BY_ID),
                ::testing::ExitedWithCode(3), "has no form \\{NoSuchTemplate\\}");
    EXPECT_EXIT(ControlPanelAutoScroll(form(), u"pnlBadKind", ControlMode::BY_ID),
                ::testing::ExitedWithCode(3), "has no kind \\{NoSuchKind\\}");
}

TEST_F(ControlPanelTest, TheTemplatedPanelDrawsBackgroundChildrenAndFocus)
{
    const auto bare = std::make_unique<ControlPanel>(form(), u"pnlBare", ControlMode::BY_ID);
    ControlPanel& panel = auto_panel();
    // The golden image shows btnB disabled and pnlBare's focus frame drawn over its red
    // background.
    child(panel, u"btnB").set_enabled(false);
    bare->set_focus();
    BackBuffer buffer(240, 320, 0xFFFFFF);
    form().vestro::Container::paint(buffer.canvas(), Point{0, 0}, Size{240, 320});
    expect_matches_golden(buffer.pixels(), "panel_templated_focused.png");
}

// --- The auto-scroll panel ------------------------------------------------------------------

class AutoScrollTest : public ControlPanelTest {
protected:
    // scroll is built before log and content, and content's constructor takes log, so the
    // declaration order below matters. content is an unskinned child with an empty id inside the
    // scroll panel.
    AutoScrollTest()
        : scroll(form(), u"pnlScroll", ControlMode::BY_ID),
          content(scroll.panel_container(), u"", log, ControlMode::NO_SKIN)
    {}
    ControlPanelAutoScroll scroll;
    std::vector<std::string> log;
    RecordingControl content;
};

TEST_F(AutoScrollTest, ScrollBarsShowOnlyWhereTheContentDoesNotFit)
{
    // Vertical comes from the VBar kind's Vertical 1; HBar sets 0.
    ASSERT_TRUE(scroll.v_scroll_bar().is_vertical()) << "the orientation comes from the kind";
    ASSERT_FALSE(scroll.h_scroll_bar().is_vertical());
    struct Case {
        Size content;
        Size client;
        bool vertical;
        bool horizontal;
    };
    // The panel is 200 by 200 and each bar takes 10. A bar is needed when the content exceeds the
    // room left after the other bar. 195 wide fits 200 but not the 190 left beside the vertical
    // bar, so both bars show.
    const Case cases[] = {
        {{100, 300}, {190, 200}, true, false},
        {{195, 300}, {190, 190}, true, true},   // the vertical bar's room makes it too narrow
        {{200, 200}, {200, 200}, false, false}, // an exact fit needs no bar
        {{205, 100}, {200, 190}, false, true},
        {{205, 195}, {190, 190}, true, true}, // the horizontal bar's room makes it too high
        {{0, 0}, {200, 200}, false, false},
    };
    for (const Case& c : cases) {
        scroll.layout(content, c.content);
        const std::string at = std::to_string(c.content.x) + "x" + std::to_string(c.content.y);
        // The content control is always sized to the client area, not to the content size passed
        // in.
        EXPECT_EQ(scroll.client_size(), c.client) << at;
        EXPECT_EQ(content.size(), c.client) << at;
        EXPECT_EQ(content.position(), (Point{0, 0})) << at;
        EXPECT_EQ(scroll.v_scroll_bar().is_visible(), c.vertical) << at;
        EXPECT_EQ(scroll.h_scroll_bar().is_visible(), c.horizontal) << at;
    }
}

TEST_F(AutoScrollTest, BordersNarrowTheClientAreaAndPlaceTheBarsBesideIt)
{
    ControlPanelAutoScroll framed(form(), u"pnlBorders", ControlMode::BY_ID);
    RecordingControl inner(framed.panel_container(), u"", log, ControlMode::NO_SKIN);
    // Inside the borders 94 x 72; the vertical bar takes 6 + 2 x 1, the horizontal one 8 + 2 x 2.
    framed.layout(inner, Size{100, 100});
    EXPECT_EQ(inner.position(), (Point{12, 23}));
    EXPECT_EQ(inner.size(), (Size{86, 60}));
    framed.place_scroll_bars();
    // Each bar sits just past the client area and is inset by the scroll border: 1 across and 2
    // down. It is shortened by twice that along its length: 60 - 4 and 86 - 2.
    EXPECT_EQ(framed.v_scroll_bar().position(), (Point{12 + 86 + 1, 23 + 2}));
    EXPECT_EQ(framed.v_scroll_bar().size(), (Size{6, 60 - 4}));
    EXPECT_EQ(framed.h_scroll_bar().position(), (Point{12 + 1, 23 + 60 + 2}));
    EXPECT_EQ(framed.h_scroll_bar().size(), (Size{86 - 2, 8}));
    // Neither bar takes keyboard focus.
    EXPECT_FALSE(framed.v_scroll_bar().want_focus());
    EXPECT_FALSE(framed.h_scroll_bar().want_focus());
}

} // namespace
