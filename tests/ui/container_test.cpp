// The container: registration, anchors, paint and hit order, pointer routing, focus order and
// the events its controls pass up. These containers belong to no form window.

#include <gtest/gtest.h>

#include "tests/ui/support/form_fixture.h"
#include "ui/form/container.h"
#include "ui/form/control.h"

using vestro::ControlMode;
using vestro::KeyCode;
using vestro::Point;
using vestro::Size;

namespace {

// Layout is designed 240 wide and holds six controls with the same rectangle, differing only in
// AnchorX. NoSize gives the form no size. In Panel, a, b and c overlap along a diagonal and d
// stands apart at x = 100.
const std::string layout_skin = R"(skin "Marvento_test"
resolution 240 320
form Layout
  point Size 240 100
  control minSide
    point Position 10 0
    point Size 100 10
    string AnchorX "MIN_SIDE"
  control bothSide
    point Position 10 0
    point Size 100 10
    string AnchorX "BOTH_SIDE"
  control maxSide
    point Position 10 0
    point Size 100 10
    string AnchorX "MAX_SIDE"
  control ratio
    point Position 10 0
    point Size 100 10
    string AnchorX "RATIO"
  control center
    point Position 10 0
    point Size 100 10
    string AnchorX "CENTER"
  control unknown
    point Position 10 0
    point Size 100 10
    string AnchorX "min_side"
form NoSize
  control ratio
    point Position 10 0
    point Size 100 10
    string AnchorX "RATIO"
  control center
    point Position 10 0
    point Size 100 10
    string AnchorX "CENTER"
form Panel
  point Size 240 100
  control a
    point Position 0 0
    point Size 50 50
  control b
    point Position 20 20
    point Size 50 50
  control c
    point Position 40 40
    point Size 50 50
  control d
    point Position 100 0
    point Size 50 50
)";

// Each test gets its own skin; every RecordingControl of a test appends to the same log, each
// entry led by the control's name.
class ContainerTest : public ::testing::Test {
protected:
    SkinHolder skin{layout_skin, Size{240, 320}, Size{240, 320}};
    std::vector<std::string> log;
};

// The expected absolute x and width of the control with that id.
struct AnchorCase {
    const char16_t* id;
    int x;
    int width;
};

TEST_F(ContainerTest, AnchorsPlaceControlsOnTheWiderContainer)
{
    vestro::Container container(nullptr, skin.properties(), u"Layout", ControlMode::BY_ID, nullptr);
    // The container grows from 240 to 480. bothSide keeps both margins, so its width is 100 + 240.
    // maxSide keeps its right margin, giving 10 + 240. ratio scales position and size by 2. center
    // scales its centre, 60 of 240, to 120 of 480 and keeps its width, so x is 120 - 50. The
    // lowercase "min_side" is placed as minSide is.
    const AnchorCase cases[] = {
        {u"minSide", 10, 100}, {u"bothSide", 10, 340}, {u"maxSide", 250, 100},
        {u"ratio", 20, 200},   {u"center", 70, 100},   {u"unknown", 10, 100},
    };
    std::vector<std::unique_ptr<RecordingControl>> controls;
    for (const AnchorCase& c : cases)
        controls.push_back(std::make_unique<RecordingControl>(container, c.id, log));
    container.set_rect(Point{0, 0}, Size{480, 100});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(controls[i]->position().x, cases[i].x) << controls[i]->name();
        EXPECT_EQ(controls[i]->size().x, cases[i].width) << controls[i]->name();
    }
    // The needed size stays the designed one, whatever rectangle the container was given.
    EXPECT_EQ(container.get_needed_size(), (Size{240, 100}));
}

TEST_F(ContainerTest, RatioAndCenterKeepTheirDesignWhenTheContainerHasNoDesignedSize)
{
    vestro::Container container(nullptr, skin.properties(), u"NoSize", ControlMode::BY_ID, nullptr);
    RecordingControl ratio(container, u"ratio", log);
    RecordingControl center(container, u"center", log);
    // Positions are absolute: the container's x of 5 plus the designed 10.
    container.set_rect(Point{5, 0}, Size{480, 100});
    EXPECT_EQ(ratio.position().x, 15);
    EXPECT_EQ(ratio.size().x, 100);
    EXPECT_EQ(center.position().x, 15);
    EXPECT_EQ(center.size().x, 100);
}

// A container as wide as the int range, far out (a panel in a panel in a skin of large sizes):
// the layout saturates where its sums and products leave the int range, so nothing wraps round
// to the far side of the screen.
TEST_F(ContainerTest, AnchorsSaturateForPositionsAndSizesNearTheIntLimit)
{
    const std::string far_skin = R"(skin "Marvento_test"
resolution 240 320
form Far
  point Size 30000 100
  control minSide
    point Position 20000 0
    point Size 30000 10
    string AnchorX "MIN_SIDE"
  control bothSide
    point Position 20000 0
    point Size 30000 10
    string AnchorX "BOTH_SIDE"
  control maxSide
    point Position 20000 0
    point Size 30000 10
    string AnchorX "MAX_SIDE"
  control ratio
    point Position 20000 0
    point Size 30000 10
    string AnchorX "RATIO"
  control center
    point Position 20000 0
    point Size 30000 10
    string AnchorX "CENTER"
)";
    SkinHolder far{far_skin, Size{240, 320}, Size{30000, 320}};
    vestro::Container container(nullptr, far.properties(), u"Far", ControlMode::BY_ID, nullptr);
    constexpr int int_max = 2147483647;
    std::vector<std::unique_ptr<RecordingControl>> controls;
    for (const char16_t* id : {u"minSide", u"bothSide", u"maxSide", u"ratio", u"center"})
        controls.push_back(std::make_unique<RecordingControl>(container, id, log));
    struct FarCase {
        int container_x;
        AnchorCase placed[5];
    };
    // At x 0 and width int_max, the growth is int_max - 30000. maxSide lands at 20000 + int_max -
    // 30000. ratio lands at 20000 * int_max / 30000, truncated to 1431655764, with a width of
    // exactly int_max. center's centre, 35000 of 30000, scales past int_max, so its x saturates.
    // In the second case the container's own x pushes every control to int_max.
    const FarCase cases[] = {
        {0,
         {{u"minSide", 20000, 30000},
          {u"bothSide", 20000, int_max},
          {u"maxSide", 2147473647, 30000},
          {u"ratio", 1431655764, int_max},
          {u"center", int_max, 30000}}},
        {2147483000,
         {{u"minSide", int_max, 30000},
          {u"bothSide", int_max, int_max},
          {u"maxSide", int_max, 30000},
          {u"ratio", int_max, int_max},
          {u"center", int_max, 30000}}},
    };
    for (const FarCase& c : cases) {
        container.set_rect(Point{c.container_x, 0}, Size{int_max, 100});
        for (std::size_t i = 0; i < controls.size(); ++i) {
            EXPECT_EQ(controls[i]->position().x, c.placed[i].x) << controls[i]->name();
            EXPECT_EQ(controls[i]->size().x, c.placed[i].width) << controls[i]->name();
        }
    }

    // minSide from int_max - 5000 on: its far edge lies beyond the int range.
    controls.erase(controls.begin() + 1, controls.end());
    // int_max - 25000 + 20000 keeps the left edge in range, while its far edge at int_max + 25000
    // does not; hit testing must still find the control near int_max.
    container.set_rect(Point{int_max - 25000, 0}, Size{int_max, 100});
    ASSERT_EQ(controls[0]->position().x, int_max - 5000);
    EXPECT_TRUE(controls[0]->contains(Point{int_max - 1, 5}));
    container.on_pointer_down(Point{int_max - 1, 5}, false);
    EXPECT_EQ(container.captured(), controls[0].get());
}

TEST_F(ContainerTest, EqualZOrdersPaintTheLastRegisteredFirstAndHitTheFirstRegistered)
{
    vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, nullptr);
    RecordingControl a(container, u"a", log);
    RecordingControl b(container, u"b", log);
    RecordingControl c(container, u"c", log);
    ASSERT_EQ(container.controls().size(), 3u);
    // controls() lists the paint order: with equal z orders c, the last registered, comes first
    // and a, painted last, lies on top.
    EXPECT_EQ(container.controls()[0], &c);
    EXPECT_EQ(container.controls()[2], &a);
    // (45, 45) lies in all three.
    container.on_pointer_down(Point{45, 45}, false);
    EXPECT_EQ(container.captured(), &a);
    // A lower z order moves a control earlier in the paint order.
    a.set_zorder(-1);
    EXPECT_EQ(container.controls()[0], &a);
}

TEST_F(ContainerTest, DuplicateIdsAreFatalAndEmptyIdsAreNot)
{
    vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, nullptr);
    // Controls with empty ids never clash with each other.
    RecordingControl first(container, u"", log, ControlMode::NO_SKIN);
    RecordingControl second(container, u"", log, ControlMode::NO_SKIN);
    RecordingControl a(container, u"a", log);
    // The death test runs in a child process; the braces are escaped because the message is
    // matched as a regular expression.
    EXPECT_DEATH(RecordingControl(container, u"a", log),
                 "control with id \\{a\\} already exists in container");
}

TEST_F(ContainerTest, APressOfAnotherKindKeepsTheCaptureUntilBothAreUp)
{
    vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, nullptr);
    RecordingControl a(container, u"a", log);
    RecordingControl d(container, u"d", log);
    // a takes the capture here, and each later event goes to a with its own coordinates, even over
    // d.
    container.on_pointer_down(Point{5, 5}, false);
    container.on_hold_down(Point{120, 5}, false); // over d, but a holds the capture
    // The pointer is up but the hold is still down, so a keeps the capture.
    container.on_pointer_up(Point{120, 5}, false);
    EXPECT_EQ(container.captured(), &a);
    container.on_hold_up(Point{121, 5}, false);
    EXPECT_EQ(container.captured(), nullptr);
    const std::vector<std::string> expected = {"a down 5,5", "a hold_down 120,5", "a up 120,5",
                                               "a hold_up 121,5"};
    EXPECT_EQ(log, expected);
}

TEST_F(ContainerTest, DisablingDuringACaptureSendsTheUpOfEveryKind)
{
    vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, nullptr);
    RecordingControl a(container, u"a", log);
    // Passing true makes the container also send an alt_up when the capture ends; the up events
    // carry the last position the pointer moved to, (7, 8).
    container.on_pointer_down(Point{5, 5}, true);
    container.on_pointer_move(Point{7, 8});
    log.clear();
    container.set_enabled(false);
    const std::vector<std::string> expected = {"a up 7,8", "a alt_up 7,8", "a hold_up 7,8"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(container.captured(), nullptr);
    log.clear();
    container.on_pointer_down(Point{5, 5}, false);
    EXPECT_TRUE(log.empty()) << "a disabled control is never captured";
}

TEST_F(ContainerTest, HiddenAndDisabledControlsAreNotHitOrCaptured)
{
    vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, nullptr);
    RecordingControl a(container, u"a", log); // above b at (25, 25)
    RecordingControl b(container, u"b", log);
    a.set_visible(false);
    // a, registered first, would be hit before b at (25, 25); hidden, it is skipped.
    container.on_pointer_down(Point{25, 25}, false);
    EXPECT_EQ(container.captured(), &b);
    container.on_pointer_up(Point{25, 25}, false);
    a.set_visible(true);
    // Disabled but visible, a is still hit and swallows the press, so b gets nothing either.
    a.set_enabled(false);
    log.clear();
    container.on_pointer_down(Point{25, 25}, false);
    EXPECT_EQ(container.captured(), nullptr) << "the disabled a is hit and takes the press";
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(container.hovered(), nullptr);
}

TEST_F(ContainerTest, FocusOrderWrapsAndReportsTheWrap)
{
    vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, nullptr);
    RecordingControl a(container, u"a", log);
    RecordingControl b(container, u"b", log);
    RecordingControl c(container, u"c", log);
    // Activation focuses the first control in paint order, c.
    container.set_active(true);
    // Paint order is c, b, a with equal tab orders.
    EXPECT_EQ(container.focused(), &c);
    EXPECT_TRUE(container.on_key_down(KeyCode::tab));
    EXPECT_EQ(container.focused(), &b);
    EXPECT_TRUE(container.on_key_down(KeyCode::down));
    EXPECT_EQ(container.focused(), &a);
    // Moving forward past a, the last in order, wraps to c; the container still moves the focus
    // but returns false.
    EXPECT_FALSE(container.on_key_down(KeyCode::tab)) << "the order wrapped";
    EXPECT_EQ(container.focused(), &c);
    EXPECT_FALSE(container.on_key_down(KeyCode::up)) << "backward from the first wraps";
    EXPECT_EQ(container.focused(), &a);
    // left does not move the focus: it goes to the focused a, which does not consume keys, so the
    // call returns false.
    EXPECT_FALSE(container.on_key_down(KeyCode::left));

    // b is no longer a candidate, so hiding a skips it and lands on c.
    b.set_want_focus(false);
    a.set_visible(false);
    EXPECT_EQ(container.focused(), &c) << "hiding the focused control passes the focus on";
    c.set_enabled(false);
    EXPECT_EQ(container.focused(), nullptr) << "no candidate is left";
    a.set_visible(true);
    EXPECT_EQ(container.focused(), &a) << "a shown control takes a free focus";
}

// A form before its modal loop, or one under a box: the focus moves without notifications, and
// on activation only a control that can still take the focus gets it and the keys.
TEST_F(ContainerTest, AnInactiveContainerPassesOnTheFocusOfAHiddenOrDisabledControl)
{
    using Change = void (*)(RecordingControl&);
    const std::pair<const char*, Change> changes[] = {
        {"hidden", [](RecordingControl& c) { c.set_visible(false); }},
        {"disabled", [](RecordingControl& c) { c.set_enabled(false); }},
        {"no longer wanting the focus", [](RecordingControl& c) { c.set_want_focus(false); }},
    };
    // Each case builds a fresh container; a and b are declared after it, so they are unregistered
    // before it is destroyed.
    for (const auto& [what, change] : changes) {
        vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID,
                                    nullptr);
        RecordingControl a(container, u"a", log);
        RecordingControl b(container, u"b", log);
        container.set_focus_control(&b);
        change(b);
        EXPECT_EQ(container.focused(), &a) << what;
        log.clear();
        container.set_active(true);
        // The key reaches a, now the focused control, and a does not consume it.
        EXPECT_FALSE(container.on_key_down(KeyCode::left));
        const std::vector<std::string> expected = {"a focus_gained", "a key_down 4"};
        EXPECT_EQ(log, expected) << what;
    }
}

TEST_F(ContainerTest, AFocusedControlConsumesItsKeysFirst)
{
    vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, nullptr);
    RecordingControl a(container, u"a", log);
    RecordingControl b(container, u"b", log);
    container.set_active(true);
    // With consumes_keys set, b takes the tab itself, so the focus stays on b while the call still
    // returns true.
    b.consumes_keys = true;
    EXPECT_TRUE(container.on_key_down(KeyCode::tab));
    EXPECT_EQ(container.focused(), &b);
    // Text goes to the focused b first and counts as handled only once b consumes it.
    EXPECT_FALSE(container.on_text(u"x"));
    b.consumes_text = true;
    EXPECT_TRUE(container.on_text(u"x"));
}

// Every event a control raises and nobody overrides reaches the parent listener.
class EventSink : public vestro::Listener {
public:
    // Each override records one word, so the test can compare the order in which events arrived.
    void on_scroll_broadcast(vestro::Control& s) override { seen.push_back("scroll"); }
    void on_menu_item_click_broadcast(const std::u16string& id) override
    {
        seen.push_back("menu " + platform::utf16_to_utf8(id));
    }
    void on_progress_change_broadcast(vestro::Control& s, double v) override
    {
        seen.push_back("progress " + std::to_string(static_cast<int>(v)));
    }
    void on_press_change_broadcast(vestro::Control& s) override { seen.push_back("press"); }
    void on_text_change_broadcast(vestro::Control& s) override { seen.push_back("text"); }
    void on_change_broadcast(vestro::Control& s) override { seen.push_back("change"); }
    void on_highlight_change_broadcast(vestro::Control& s) override { seen.push_back("highlight"); }
    void on_focus_broadcast() override { seen.push_back("focus"); }
    // The events in the order they reached the sink.
    std::vector<std::string> seen;
};

TEST_F(ContainerTest, EventsPassThroughNestedContainersToTheParentListener)
{
    EventSink sink;
    vestro::Container outer(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, &sink);
    // A container embedded in a control of the outer one, as a panel embeds its template.
    RecordingControl panel(outer, u"a", log);
    // The inner container's listener is the control panel, so events from inner controls climb
    // through panel into outer and on to sink.
    vestro::Container inner(nullptr, skin.properties(), u"Layout", ControlMode::BY_ID, &panel);
    RecordingControl control(inner, u"minSide", log);
    control.on_scroll_broadcast(control);
    control.on_menu_item_click_broadcast(u"cmd");
    control.on_progress_change_broadcast(control, 3.0);
    control.on_press_change_broadcast(control);
    control.on_text_change_broadcast(control);
    control.on_change_broadcast(control);
    control.on_highlight_change_broadcast(control);
    control.on_focus_broadcast(); // a control keeps the focus event
    control.set_focus();          // ... which its container passes on
    const std::vector<std::string> expected = {"scroll", "menu cmd", "progress 3", "press",
                                               "text",   "change",   "highlight"};
    EXPECT_EQ(sink.seen, expected) << "the panel keeps the focus event its container raised";
    // A focus event raised by inner stops at panel, so sink still holds just the seven entries.
    inner.on_focus_broadcast();
    EXPECT_TRUE(sink.seen.size() == expected.size());
    // Only a focus event raised by outer itself reaches sink.
    outer.on_focus_broadcast();
    EXPECT_EQ(sink.seen.back(), "focus");
}

TEST_F(ContainerTest, ControlsMayLeaveWhileTheContainerWalksThem)
{
    vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, nullptr);
    auto a = std::make_unique<RecordingControl>(container, u"a", log);
    auto b = std::make_unique<RecordingControl>(container, u"b", log);
    // Paint order b, a: b's timer deletes a, which must then not be called.
    b->on_timer_do = [&] {
        a.reset();
        new RecordingControl(container, u"c", log); // joins; is not walked this time
    };
    container.on_timer(0);
    const std::vector<std::string> expected = {"b timer"};
    EXPECT_EQ(log, expected);
    vestro::Control* c = container.find_control(u"c");
    ASSERT_NE(c, nullptr);
    // Nothing owns c but the container's registration; deleting it unregisters it, so the lookup
    // then fails.
    delete c;
    EXPECT_EQ(container.find_control(u"c"), nullptr);
}

TEST_F(ContainerTest, UnregisteringClearsFocusHoverAndCapture)
{
    vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, nullptr);
    auto a = std::make_unique<RecordingControl>(container, u"a", log);
    container.set_active(true);
    container.on_pointer_down(Point{5, 5}, false);
    ASSERT_EQ(container.captured(), a.get());
    // Destroying the captured control unregisters it, which must drop every pointer the container
    // holds to it.
    a.reset();
    EXPECT_EQ(container.captured(), nullptr);
    EXPECT_EQ(container.hovered(), nullptr);
    EXPECT_EQ(container.focused(), nullptr);
    // An up with nothing captured must go nowhere.
    container.on_pointer_up(Point{5, 5}, false);
}

TEST_F(ContainerTest, ContainsTakesTheLeftAndTopEdgesOnly)
{
    vestro::Container container(nullptr, skin.properties(), u"Panel", ControlMode::BY_ID, nullptr);
    RecordingControl d(container, u"d", log);
    RecordingControl sizeless(container, u"", log, ControlMode::NO_SKIN);
    // d spans 100..150 by 0..50: its left and top edges are inside, while x = 150 and y = 50 are
    // not.
    EXPECT_TRUE(d.contains(Point{100, 0}));
    EXPECT_TRUE(d.contains(Point{149, 49}));
    EXPECT_FALSE(d.contains(Point{150, 10}));
    EXPECT_FALSE(d.contains(Point{120, 50}));
    // A control with no size contains no point, not even (0, 0).
    EXPECT_FALSE(sizeless.contains(Point{0, 0}));
}

} // namespace
