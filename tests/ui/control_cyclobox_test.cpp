// Cycloboxes: the selection brought into the list, the arrows enabled where they can move, the
// change events of the program, the arrows and the keys, the auto-repeat of a held arrow on the
// scheduler's timers (driven by the fake clock), and a screenshot of cycloboxes in their states.

#include <gtest/gtest.h>

#include "base/os/application.h"
#include "platform/device/clock.h"
#include "tests/base/support/scheduler_sandbox.h"
#include "tests/ui/support/control_screen.h"
#include "tests/ui/support/golden.h"
#include "ui/controls/control_cyclobox.h"
#include "ui/form/form.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

using vestro::ClickInfo;
using vestro::ControlCyclobox;
using vestro::ControlMode;
using vestro::KeyCode;
using vestro::Point;
using vestro::Size;

namespace {

// The skin that load_skin reads: a Values form with four cycloboxes at y 10, 50, 90 and 130, each
// drawn from TplCyclo, a 160×24 template with a 24-pixel left arrow at x 0, a right arrow at x 136
// and the item button between them at x 28, 104 wide. The picture names back, frame, arrow,
// pressed and disabled must match the pictures CyclesScreen writes before loading.
const std::string cyclobox_skin = R"(skin "Marvento_test"
resolution 240 320
form Values
  point Size 240 268
  picture Background back 0 0 4 4 stretch
  control cyclo
    point Position 10 10
    point Size 160 24
    string FormTemplate "TplCyclo"
  control cyclo2
    point Position 10 50
    point Size 160 24
    string FormTemplate "TplCyclo"
  control cyclo3
    point Position 10 90
    point Size 160 24
    string FormTemplate "TplCyclo"
  control cyclo4
    point Position 10 130
    point Size 160 24
    string FormTemplate "TplCyclo"
form TplCyclo
  point Size 160 24
  picture Background frame 0 0 4 4 stretch
  control btnLeft
    point Position 0 0
    point Size 24 24
    picture Normal arrow 0 0 4 4 stretch
    picture Pressed pressed 0 0 4 4 stretch
    picture Disabled disabled 0 0 4 4 stretch
  control btnRight
    point Position 136 0
    point Size 24 24
    picture Normal arrow 0 0 4 4 stretch
    picture Pressed pressed 0 0 4 4 stretch
    picture Disabled disabled 0 0 4 4 stretch
  control btnItem
    point Position 28 0
    point Size 104 24
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
    color Disabled #8090A0
)";

// A form that notes the cyclobox events reaching it.
class ValuesForm : public vestro::Form {
public:
    // Loads the form named Values from the parsed skin, so its controls are the four cyclo entries
    // above.
    explicit ValuesForm(vestro::Properties& skin) : Form(nullptr, skin, u"Values") {}

    // The cast takes every change broadcast as coming from a cyclobox, and records the index
    // selected when the event arrives, e.g. "change 2".
    void on_change_broadcast(vestro::Control& sender) override
    {
        events.push_back("change " +
                         std::to_string(static_cast<ControlCyclobox&>(sender).get_selected()));
    }
    // Records the sender's id, so a tap on the middle button shows up as "cyclo click", under the
    // cyclobox's id and not the item button's.
    void on_click_broadcast(vestro::Control& sender, const ClickInfo& info) override
    {
        events.push_back(platform::utf16_to_utf8(sender.id()) + " click");
    }

    // Kept in arrival order; tests compare the whole vector, so both extra and missing events
    // fail.
    std::vector<std::string> events;
};

// The form on a device's screen, with the scheduler whose timers repeat the arrows, on a fake
// clock.
class CyclesScreen {
public:
    explicit CyclesScreen(const char* device) : screen_(device)
    {
        // Each picture is a 4×4 solid colour that the skin stretches; they are written before
        // load_skin because the skin refers to them by name.
        screen_.write_picture("back", solid(4, 4, 0xF0F0F0));
        screen_.write_picture("frame", solid(4, 4, 0xC8D8E8));
        screen_.write_picture("arrow", solid(4, 4, 0x2060C0));
        screen_.write_picture("pressed", solid(4, 4, 0x103060));
        screen_.write_picture("disabled", solid(4, 4, 0xA0A0A0));
        form_ = std::make_unique<ValuesForm>(screen_.load_skin(cyclobox_skin));
    }
    // Drops the form first and then pumps messages, so work queued while the form is destroyed
    // runs while the members, destroyed after this body, are still alive.
    ~CyclesScreen()
    {
        form_.reset();
        vestro::FormImpl::pump_messages();
    }

    // A cyclobox of the texts.
    std::unique_ptr<ControlCyclobox> cyclobox(const std::u16string& id,
                                              std::vector<std::u16string> texts, bool wrap)
    {
        // BY_ID looks the control up by its id in the form's skin, so the id must be one of cyclo
        // to cyclo4.
        auto made = std::make_unique<ControlCyclobox>(*form_, id, ControlMode::BY_ID);
        made->items = std::move(texts);
        made->set_wrap(wrap);
        // Runs after both the items and the wrap flag are set, so the arrows and text are right
        // before any set_selected call, as the non-wrapping box in the arrow test relies on.
        made->update_selection();
        return made;
    }
    ValuesForm& form() { return *form_; }
    platform::Surface shown() { return screen_.shown(); }
    // Moves the fake time on and runs the timers that became due.
    void advance(std::uint64_t ms)
    {
        // Time only moves here; pumping afterwards runs the timers that fell due at the new time.
        clock_.advance(ms);
        test_support::pump_messages();
    }

private:
    // Members are built in declaration order, so the scheduler sandbox and fake clock exist before
    // the application, screen and form, and outlive them on destruction.
    test_support::SchedulerSandbox sandbox_;
    // The fake time starts at 5000, not at zero.
    platform::FakeClock clock_{5000};
    std::unique_ptr<os::Application> application_ = std::make_unique<os::Application>(0);
    ControlScreen screen_;
    std::unique_ptr<ValuesForm> form_;
};

// Tests take the first one, two or three of these to make shorter lists.
const std::vector<std::u16string> three = {u"COM1:", u"COM2:", u"COM3:"};

class CycloboxTest : public ::testing::Test {
protected:
    // Every box made here has the id cyclo; tests needing a second box call screen_.cyclobox with
    // another id.
    std::unique_ptr<ControlCyclobox> cyclobox(std::vector<std::u16string> texts = three,
                                              bool wrap = true)
    {
        return screen_.cyclobox(u"cyclo", std::move(texts), wrap);
    }
    std::vector<std::string>& events() { return screen_.form().events; }
    void tap(vestro::Control& button)
    {
        // Two pixels in from the button's top-left corner, so the point lies inside the 24×24
        // arrow; the false flag marks it as no second tap of a double tap.
        const Point at = button.position() + Point{2, 2};
        screen_.form().pointer_down(vestro::Container::primary, at, false);
        screen_.form().pointer_up(vestro::Container::primary, at, false);
    }
    // Press and release are split so a test can hold an arrow while advancing the fake clock.
    void press(vestro::Control& button)
    {
        screen_.form().pointer_down(vestro::Container::primary, button.position() + Point{2, 2},
                                    false);
    }
    void release(vestro::Control& button)
    {
        screen_.form().pointer_up(vestro::Container::primary, button.position() + Point{2, 2},
                                  false);
    }
    void advance(std::uint64_t ms) { screen_.advance(ms); }

    CyclesScreen screen_{"pocketpc:240x320"};
};

// Count is how many of the three names the box holds, requested goes to set_selected, selected is
// the index get_selected must return.
struct SelectionCase {
    std::size_t count;
    bool wrap;
    int requested;
    int selected;
};

TEST_F(CycloboxTest, TheSelectionIsBroughtIntoTheList)
{
    // With wrap the index is reduced into 0..count-1: -1 gives 2, -4 gives 2, 3 gives 0, INT_MIN
    // (-715827883×3+1) gives 1 and INT_MAX (715827882×3+1) gives 1. Without wrap it is clamped: 5
    // gives 2, -1 and INT_MIN give 0. An empty list always gives 0, and one item gives 0 for any
    // index.
    const std::vector<SelectionCase> cases = {
        {3, true, 5, 2},   {3, true, -1, 2},       {3, true, -3, 0},      {3, true, -4, 2},
        {3, true, 3, 0},   {3, true, INT_MIN, 1},  {3, true, INT_MAX, 1}, {3, false, 5, 2},
        {3, false, -1, 0}, {3, false, INT_MIN, 0}, {0, true, 4, 0},       {0, false, -4, 0},
        {1, true, 7, 0},
    };
    for (const SelectionCase& c : cases) {
        const auto box =
            cyclobox(std::vector<std::u16string>(three.begin(), three.begin() + c.count), c.wrap);
        box->set_selected(c.requested);
        EXPECT_EQ(box->get_selected(), c.selected)
            << c.count << " items, wrap " << c.wrap << ", asked " << c.requested;
    }
}

struct ArrowCase {
    std::size_t count;
    bool wrap;
    int selected;
    bool left;
    bool right;
    std::u16string shown;
};

TEST_F(CycloboxTest, ArrowsAreEnabledWhereTheyCanMove)
{
    // Wrapping enables both arrows whenever there is an item, even just one; without wrap the left
    // arrow is off at index 0 and the right one at the last index; an empty list disables both and
    // shows empty text either way.
    const std::vector<ArrowCase> cases = {
        {3, true, 0, true, true, u"COM1:"},    {3, false, 0, false, true, u"COM1:"},
        {3, false, 1, true, true, u"COM2:"},   {3, false, 2, true, false, u"COM3:"},
        {1, false, 0, false, false, u"COM1:"}, {1, true, 0, true, true, u"COM1:"},
        {0, true, 0, false, false, u""},       {0, false, 0, false, false, u""},
    };
    for (const ArrowCase& c : cases) {
        const auto box =
            cyclobox(std::vector<std::u16string>(three.begin(), three.begin() + c.count), c.wrap);
        box->set_selected(c.selected);
        EXPECT_EQ(box->left_button().is_enabled(), c.left) << c.count << " " << c.selected;
        EXPECT_EQ(box->right_button().is_enabled(), c.right) << c.count << " " << c.selected;
        EXPECT_EQ(box->item_button().text(), c.shown);
    }
}

TEST_F(CycloboxTest, TheProgramReportsOnlyAChangedItem)
{
    const auto box = cyclobox();
    // 5 is clamped by wrapping to 2, which differs from 0, so one event is raised.
    box->set_selected(5);
    EXPECT_EQ(events(), (std::vector<std::string>{"change 2"}));
    box->set_selected(-1);
    EXPECT_EQ(box->get_selected(), 2);
    EXPECT_EQ(events().size(), 1u) << "-1 is item 2 again";

    // select_item matches the exact text, case included; a miss returns false, keeps the selection
    // and raises nothing.
    EXPECT_TRUE(box->select_item(u"COM1:"));
    EXPECT_EQ(box->get_selected(), 0);
    EXPECT_FALSE(box->select_item(u"COM9:"));
    EXPECT_FALSE(box->select_item(u"com1:"));
    EXPECT_EQ(box->get_selected(), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"change 2", "change 0"}));
}

// Trace: left at 0 wraps to 2 ("change 2"), right wraps back to 0 ("change 0"), and the middle
// button reports a click.
TEST_F(CycloboxTest, ArrowsStepAndWrapAndTheMiddleButtonClicksTheCyclobox)
{
    const auto box = cyclobox();
    tap(box->left_button());
    EXPECT_EQ(box->get_selected(), 2) << "Left at the first item wraps to the last";
    EXPECT_EQ(box->item_button().text(), u"COM3:");
    tap(box->right_button());
    tap(box->item_button());
    EXPECT_EQ(events(), (std::vector<std::string>{"change 2", "change 0", "cyclo click"}));

    // Without wrap the left arrow starts disabled at index 0, so tapping it neither steps nor
    // raises an event.
    const auto stopping = screen_.cyclobox(u"cyclo2", three, false);
    EXPECT_FALSE(stopping->left_button().is_enabled());
    tap(stopping->left_button());
    EXPECT_EQ(stopping->get_selected(), 0);
}

TEST_F(CycloboxTest, TheSecondTapOfADoubleTapIsReportedToo)
{
    const auto box = cyclobox();
    const Point at = box->right_button().position() + Point{2, 2};
    screen_.form().pointer_down(vestro::Container::primary, at, false);
    screen_.form().pointer_up(vestro::Container::primary, at, false);
    // The true flag marks the second tap of a double tap; it still steps, so the selection goes 0
    // to 1 to 2 with an event each.
    screen_.form().pointer_down(vestro::Container::primary, at, true);
    screen_.form().pointer_up(vestro::Container::primary, at, true);
    EXPECT_EQ(box->get_selected(), 2);
    EXPECT_EQ(events(), (std::vector<std::string>{"change 1", "change 2"}));
}

TEST_F(CycloboxTest, KeysPressTheButtonsWhileTheCycloboxIsEnabled)
{
    const auto box = cyclobox();
    // Right, left and enter are handled and return true; enter clicks the cyclobox; up is not
    // handled. Once disabled, keys return false and press no arrow.
    EXPECT_TRUE(box->on_key_down(KeyCode::right));
    EXPECT_TRUE(box->right_button().is_pressed());
    EXPECT_TRUE(box->on_key_up(KeyCode::right));
    EXPECT_TRUE(box->on_key_down(KeyCode::enter));
    EXPECT_TRUE(box->on_key_up(KeyCode::enter));
    EXPECT_TRUE(box->on_key_down(KeyCode::left));
    EXPECT_TRUE(box->on_key_up(KeyCode::left));
    EXPECT_FALSE(box->on_key_down(KeyCode::up));
    EXPECT_FALSE(box->on_key_up(KeyCode::up));
    EXPECT_EQ(events(), (std::vector<std::string>{"change 1", "cyclo click", "change 0"}));

    box->set_enabled(false);
    EXPECT_FALSE(box->on_key_down(KeyCode::right));
    EXPECT_FALSE(box->right_button().is_pressed());
}

TEST_F(CycloboxTest, LosingTheFocusLetsGoOfAHeldArrowWhichSteps)
{
    const auto box = cyclobox();
    // The arrow is pressed but has not stepped yet; losing the focus releases it, which steps once
    // to 1 and reports it.
    box->on_key_down(KeyCode::right);
    box->on_focus_lost();
    EXPECT_FALSE(box->right_button().is_pressed());
    EXPECT_EQ(box->get_selected(), 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"change 1"}));
}

TEST_F(CycloboxTest, AHeldArrowRepeatsFasterAndItsRunIsReportedOnceAtRelease)
{
    // Ten items so the repeat never reaches the end of the list during the run.
    const auto box = cyclobox({u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"});
    auto& right = box->right_button();
    press(right);
    std::vector<int> selected;
    // The steps come after 500, 250, 125, 62 and then every 31 milliseconds.
    for (const std::uint64_t wait : {499, 1, 249, 1, 125, 62, 31, 31}) {
        advance(wait);
        selected.push_back(box->get_selected());
    }
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(events().empty()) << "repeats are silent";
    // Release reports the whole run once with the final index, "change 6", and does not step
    // again.
    release(right);
    EXPECT_EQ(box->get_selected(), 6) << "the release adds no step";
    EXPECT_EQ(events(), (std::vector<std::string>{"change 6"}));
    advance(1000);
    EXPECT_EQ(box->get_selected(), 6) << "no repeat after the release";

    // After a run the arrow returns to plain taps, one step per tap.
    tap(right);
    EXPECT_EQ(box->get_selected(), 7) << "the next tap steps as ever";
}

TEST_F(CycloboxTest, AHeldArrowStopsAtTheEndOfAListThatDoesNotWrap)
{
    const auto box = cyclobox(three, false);
    auto& right = box->right_button();
    box->on_key_down(KeyCode::right);
    // Without wrap: 500 ms steps to 1, 750 ms to 2, the last index, which disables the right
    // arrow; further time and the key release add no step, and the run is reported once.
    advance(500);
    advance(250);
    EXPECT_EQ(box->get_selected(), 2);
    EXPECT_FALSE(right.is_enabled());
    advance(1000);
    EXPECT_EQ(box->get_selected(), 2);
    box->on_key_up(KeyCode::right);
    EXPECT_EQ(box->get_selected(), 2);
    EXPECT_EQ(events(), (std::vector<std::string>{"change 2"}));

    // Pressing and releasing the key again from 0 steps once, to 1.
    box->set_selected(0);
    box->on_key_down(KeyCode::right);
    box->on_key_up(KeyCode::right);
    EXPECT_EQ(box->get_selected(), 1) << "the next press steps once";
}

struct ScreenshotCase {
    const char* device;
    const char* golden;
};

class CycloboxScreenshot : public ::testing::TestWithParam<ScreenshotCase> {};

TEST_P(CycloboxScreenshot, CycloboxesInTheirStatesMatchTheirScreenshot)
{
    // Each case builds its own screen on the named device, apart from any fixture.
    CyclesScreen screen(GetParam().device);
    const auto wrapping = screen.cyclobox(u"cyclo", three, true);
    const auto first = screen.cyclobox(u"cyclo2", three, false);
    const auto empty = screen.cyclobox(u"cyclo3", {}, true);
    const auto disabled = screen.cyclobox(u"cyclo4", three, true);
    // Four states in one shot: a wrapping box at item 1 with its right arrow drawn pressed, a
    // non-wrapping box at its first item with the left arrow disabled, an empty box, and a wholly
    // disabled box.
    wrapping->set_selected(1);
    wrapping->right_button().set_pressed(true);
    disabled->set_enabled(false);
    screen.form().reset_paint();
    expect_matches_golden(screen.shown(), GetParam().golden);
    wrapping->right_button().set_pressed(false);
}

// The same states at two screen sizes, each compared with its own golden picture.
INSTANTIATE_TEST_SUITE_P(
    Scales, CycloboxScreenshot,
    ::testing::Values(ScreenshotCase{"pocketpc:240x320", "cyclobox_240x320.png"},
                      ScreenshotCase{"pocketpc:480x640", "cyclobox_480x640.png"}));

} // namespace
