// Forms and their windows on the headless window system: placement, timers, keys of the
// running edition, the stylus with tap-and-hold, closing, and nested modal loops. The program
// also runs with MARVENTO_DEVICE=smartphone:240x320 (see CMakeLists.txt).

#include <gtest/gtest.h>

#include "platform/menu/menu_owner.h"
#include "platform/menu/popup_menu.h"
#include "platform/window/gesture.h"
#include "platform/window/input.h"
#include "platform/window/input_method.h"
#include "platform/window/message.h"
#include "platform/window/message_box_window.h"
#include "platform/window/window.h"
#include "tests/ui/support/form_fixture.h"
#include "ui/controls/control_button.h"
#include "ui/form/control_subclass.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"
#include "ui/menu/popup_menu.h"

using vestro::Form;
using vestro::FormImpl;
using vestro::Point;
using vestro::Size;

namespace {

// A form name picks every section whose name begins with it: no name here begins with another.
const std::string form_skin = R"(skin "Marvento_test"
resolution 240 320
resolution 480 640
form Main
  point Size 240 200
  control a
    point Position 10 10
    point Size 50 30
  control b
    point Position 70 10
    point Size 50 30
  control ok
    point Position 130 10
    point Size 40 30
  control cancel
    point Position 180 10
    point Size 40 30
form Centered
  point Size 100 60
  int StartPosition 1
form BottomCentered
  point Size 100 60
  int StartPosition 1
  int StartPositionY 5
form NotMoved
  point Size 100 60
  int StartPosition 1
  int StartPositionX 6
form FillNarrow
  point Size 200 60
  int StartPosition 3
  control stretched
    point Position 0 0
    point Size 200 60
    string AnchorX "BOTH_SIDE"
    string AnchorY "BOTH_SIDE"
form Dialog
  point Size 100 60
  int StartPosition 2
form AtPosition
  point Size 100 60
  point Position 7 9
form NoSize
  int StartPosition 1
form Auto
  point Size 100 60
  auto made Auto.Button
  auto odd Auto.Nothing
  auto lower auto.button
  control made
    point Position 5 5
    point Size 20 10
  control odd
    point Size 20 10
  control lower
    point Size 20 10
form Unsupported
  point Size 100 60
  control c
    point Size 10 10
    int Visible 1
)";

// Exercises forms on the headless window system: each test builds forms from the shared skin text,
// drives them with injected keys, pointer events, timers and closes, and checks window placement,
// recorded logs or window state. The fixture sets the screen to 240 by 320 and the hold time to
// zero before each test, then puts the hold time back and pumps the queue afterwards. Recording
// controls write into the fixture's log, which tests clear before acting and compare afterwards.
// ScriptedForm runs steps from timer callbacks inside its own modal loop, so tests can nest loops,
// close forms while other loops run, and check the logged order of loop starts and ends.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::set_screen_size(240, 320);
        // A hold time of zero makes a press that is pumped before its release count as
        // tap-and-hold at once; the tap-and-hold test relies on this.
        platform::set_hold_time(0);
    }
    void TearDown() override
    {
        platform::set_hold_time(600);
        // Pumping here handles anything a test left queued, so its messages do not reach the next
        // test.
        FormImpl::pump_messages();
    }
    // Loaded for a 240 by 320 screen with a 240 by 268 work area, the same work area the pocket-PC
    // row of the work-area test expects without full screen.
    SkinHolder skin{form_skin, Size{240, 320}, Size{240, 268}};
    std::vector<std::string> log;
};

Point window_position(const Form& form)
{
    return form.get_window_position();
}

TEST_F(FormTest, StartPositionsPlaceTheWindowInTheWorkArea)
{
    // Expected positions are derived from this area rather than fixed, so they hold whatever bands
    // the running edition leaves out.
    const FormImpl::Area work = FormImpl::get_work_area(true);
    struct Case {
        const char16_t* form;
        Point position;
        Size size;
    };
    // With a work area at (0,26) of 240 by 268, Centered lands at x = 0 + (240 - 100) / 2 = 70 and
    // y = 26 + (268 - 60) / 2 = 130; BottomCentered puts its bottom edge on the area's bottom, y =
    // 26 + 268 - 60 = 234; FillNarrow takes the whole area; Dialog without owner centres like
    // Centered; AtPosition keeps the skin's (7,9).
    const Case cases[] = {
        {u"Centered", {work.origin.x + 70, work.origin.y + (work.size.y - 60) / 2}, {100, 60}},
        {u"BottomCentered", {work.origin.x + 70, work.origin.y + work.size.y - 60}, {100, 60}},
        {u"FillNarrow", work.origin, work.size},
        {u"Dialog", {work.origin.x + 70, work.origin.y + (work.size.y - 60) / 2}, {100, 60}},
        {u"AtPosition", {7, 9}, {100, 60}},
    };
    for (const Case& c : cases) {
        Form form(nullptr, skin.properties(), c.form);
        // The form's name goes with each failure so a failing row can be told apart.
        EXPECT_EQ(window_position(form), c.position) << platform::utf16_to_utf8(c.form);
        EXPECT_EQ(form.get_size(), c.size) << platform::utf16_to_utf8(c.form);
    }
}

// The platform makes a window over its work area, which the shell's bands make the form's work
// area too: a form that fills it is made at the size it takes, and hears of no change of size,
// but its controls are laid out for that size all the same.
TEST_F(FormTest, AFormMadeAtTheSizeItFillsLaysItsControlsOutForThatSize)
{
    const FormImpl::Area work = FormImpl::get_work_area(true);
    const platform::Rect platform_area = platform::get_work_area();
    // The platform's work area is set to exactly the form's work area, so the filling form's
    // window is made at its final size and gets no size change; the original area is saved first.
    platform::set_work_area(platform::Rect{
        work.origin.x, work.origin.y, work.origin.x + work.size.x, work.origin.y + work.size.y});
    {
        Form form(nullptr, skin.properties(), u"FillNarrow");
        // The anchored control is added after the form exists, yet still takes the full work size.
        RecordingControl stretched(form, u"stretched", log);
        EXPECT_EQ(form.get_size(), work.size);
        EXPECT_EQ(stretched.size(), work.size);
    }
    // Restored only after the inner block has destroyed the form, so later tests see the
    // platform's own area.
    platform::set_work_area(platform_area);
}

TEST_F(FormTest, FormsThatDoNotMoveStayWhereThePlatformPutThem)
{
    const FormImpl::Area work = FormImpl::get_work_area(true);
    const platform::Rect area = platform::get_work_area();
    // NotMoved sets only StartPositionX and NoSize has no size, so neither is moved from the
    // top-left of the platform's work area.
    for (const char16_t* name : {u"NotMoved", u"NoSize"}) {
        Form form(nullptr, skin.properties(), name);
        EXPECT_EQ(window_position(form), (Point{area.left, area.top}));
    }
    (void)work;
}

TEST_F(FormTest, ADialogIsCentredOverItsOwner)
{
    Form owner(nullptr, skin.properties(), u"AtPosition");
    Form dialog(&owner, skin.properties(), u"Dialog");
    // Owner and dialog are both 100 by 60, so centring over the owner at (7,9) gives an offset of
    // (100 - 100) / 2 = 0 and the dialog stays at (7,9).
    EXPECT_EQ(window_position(dialog), (Point{7, 9}));
    // The owner also becomes the dialog window's parent on the platform.
    EXPECT_EQ(platform::get_parent(dialog.window()), owner.window());
}

TEST_F(FormTest, TheWorkAreaLeavesOutTheBandsUnlessFullScreen)
{
    struct Case {
        bool smartphone;
        Size screen;
        bool full_screen;
        FormImpl::Area area;
    };
    // Each row is checked only on the edition it names. Left-out bands: 240 by 320 pocket PC
    // leaves 26 above and 26 below (26 + 268 + 26 = 320), 480 by 640 leaves 52 each side,
    // smartphone 240 by 320 leaves 27 each side and 176 by 220 leaves 20; full screen gives the
    // whole screen from (0,0).
    const Case cases[] = {
        {false, {480, 640}, false, {{0, 52}, {480, 536}}},
        {false, {480, 640}, true, {{0, 0}, {480, 640}}},
        {false, {240, 320}, false, {{0, 26}, {240, 268}}},
        {true, {240, 320}, false, {{0, 27}, {240, 266}}},
        {true, {176, 220}, false, {{0, 20}, {176, 180}}},
        {true, {240, 320}, true, {{0, 0}, {240, 320}}},
    };
    for (const Case& c : cases) {
        // Rows for the other edition are skipped rather than failed.
        if (c.smartphone != FormImpl::is_smartphone())
            continue;
        platform::set_screen_size(c.screen.x, c.screen.y);
        // Full screen is set through a static call, so it is switched off again after each row to
        // keep later rows and tests unaffected.
        Form::apply_full_screen(c.full_screen);
        EXPECT_EQ(FormImpl::get_work_area(false), c.area) << c.screen.x << " " << c.full_screen;
        Form::apply_full_screen(false);
    }
}

TEST_F(FormTest, TimerIdsCountUpAcrossForms)
{
    Form first(nullptr, skin.properties(), u"Centered");
    Form second(nullptr, skin.properties(), u"Centered");
    // Timer ids come from one counter across forms, not per window, so the second form's id is the
    // first's plus one.
    const std::uint32_t a = first.start_timer(1);
    const std::uint32_t b = second.start_timer(1);
    EXPECT_EQ(b, a + 1);
    first.stop_timer(a);
    second.stop_timer(b);

    Form main(nullptr, skin.properties(), u"Main");
    RecordingControl control(main, u"a", log);
    // Starting a control's timer again replaces it: a new id is taken and the earlier one can no
    // longer be killed on the form's window.
    control.start_timer(5);
    const std::uint32_t earlier = control.timer_id();
    control.start_timer(5);
    EXPECT_NE(control.timer_id(), earlier);
    EXPECT_FALSE(platform::kill_timer(main.window(), earlier)) << "the first timer is gone";
    EXPECT_TRUE(platform::kill_timer(main.window(), control.timer_id()));
}

TEST_F(FormTest, ASkinThatSetsVisibleRaisesOneUnsupportedNotice)
{
    MessageBoxCatcher boxes;
    Form form(nullptr, skin.properties(), u"Unsupported");
    RecordingControl control(form, u"c", log);
    // A single notice, even though the property sits on a control: the control must exist for it
    // to be raised.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Unsupported");
    // The notice names the form, the control and the property, and is owned by the form's window.
    EXPECT_EQ(boxes.boxes[0].text, u"Form {Unsupported}\nControl {c}\nCount Property {Visible}\n");
    EXPECT_EQ(boxes.boxes[0].owner, static_cast<int>(form.window()));
    EXPECT_TRUE(control.is_visible()) << "the flag keeps its construction value";
}

TEST_F(FormTest, TheSkinsControlsAreMadeByClassNameAndUnknownClassesAreSkipped)
{
    Form form(nullptr, skin.properties(), u"Auto");
    // Two rounds check that reload makes the skin's controls again exactly once, with no
    // duplicates. Of the three auto entries only Auto.Button is made: Auto.Nothing is unknown, and
    // auto.button, differing only in case, is not made either.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(form.controls().size(), 1u) << "round " << round;
        vestro::Control* made = form.find_control(u"made");
        ASSERT_NE(made, nullptr);
        EXPECT_NE(dynamic_cast<vestro::ControlButton*>(made), nullptr);
        EXPECT_FALSE(made->want_focus()) << "controls of the skin take no focus";
        EXPECT_EQ(made->position(), (Point{5, 5}));
        form.reload(); // made again, once
    }
}

TEST_F(FormTest, SetRectWithTheSameRectangleInvalidatesNothing)
{
    Form form(nullptr, skin.properties(), u"Main");
    RecordingControl control(form, u"a", log);
    // The pump clears the invalid region left from creation so the checks below start from
    // nothing.
    FormImpl::pump_messages();
    ASSERT_EQ(form.impl().invalid_size(), (Size{0, 0}));
    control.apply_rect();
    EXPECT_EQ(form.impl().invalid_size(), (Size{0, 0}));
    // Moving the 50 by 30 control from (10,10) to (20,10) invalidates the union of the old and new
    // rectangles: origin (10,10), width 20 + 50 - 10 = 60, height 30.
    control.set_rect(Point{20, 10}, Size{50, 30});
    EXPECT_EQ(form.impl().invalid_origin(), (Point{10, 10}));
    EXPECT_EQ(form.impl().invalid_size(), (Size{60, 30}));
}

TEST_F(FormTest, AMinimisedSizeChangesNothing)
{
    Form form(nullptr, skin.properties(), u"Main");
    // A minimised size message carries a tiny size and is ignored, the form keeping its skin size
    // of 240 by 200.
    platform::send_message(form.window(), platform::WM_SIZE, platform::SIZE_MINIMIZED,
                           platform::make_lparam(10, 10));
    EXPECT_EQ(form.get_size(), (Size{240, 200}));
    // A restored size message is taken as the new form size.
    platform::send_message(form.window(), platform::WM_SIZE, platform::SIZE_RESTORED,
                           platform::make_lparam(230, 190));
    EXPECT_EQ(form.get_size(), (Size{230, 190}));
}

// Expected logs are kept per edition because the editions order the text and the key-down
// differently.
struct KeyCase {
    std::uint32_t virtual_key;
    char16_t character;
    std::vector<std::string> pocket_pc;
    std::vector<std::string> smartphone;
};

TEST_F(FormTest, KeysReachTheFocusedControlAsTheEditionDelivers)
{
    // The letter key logs its text before the key-down on pocket PC and after it on smartphone;
    // keys 13 and 8 log no text, only key-down and key-up, in both editions.
    const KeyCase cases[] = {
        {'A',
         u'a',
         {"a text a", "a key_down 20", "a key_up 20"},
         {"a key_down 20", "a text a", "a key_up 20"}},
        {13, 13, {"a key_down 9", "a key_up 9"}, {"a key_down 9", "a key_up 9"}},
        {8, 8, {"a key_down 11", "a key_up 11"}, {"a key_down 11", "a key_up 11"}},
    };
    Form form(nullptr, skin.properties(), u"Main");
    RecordingControl control(form, u"a", log);
    form.set_active(true);
    // Activating the form focuses control a, which every case below needs.
    ASSERT_TRUE(control.is_focused());
    for (const KeyCase& c : cases) {
        // Each case starts from an empty queue and log, so a previous case's messages do not reach
        // this one.
        FormImpl::pump_messages();
        log.clear();
        platform::inject_key(c.virtual_key, true, c.character);
        platform::inject_key(c.virtual_key, false, 0);
        FormImpl::pump_messages();
        EXPECT_EQ(log, FormImpl::is_smartphone() ? c.smartphone : c.pocket_pc) << c.virtual_key;
    }
}

TEST_F(FormTest, TextConsumedByTheControlRaisesNoKeyDownOnPocketPc)
{
    Form form(nullptr, skin.properties(), u"Main");
    RecordingControl control(form, u"a", log);
    control.consumes_text = true;
    form.set_active(true);
    FormImpl::pump_messages();
    log.clear();
    platform::inject_key('B', true, u'b');
    FormImpl::pump_messages();
    const std::vector<std::string> pocket = {"a text b"};
    const std::vector<std::string> smartphone = {"a key_down 21", "a text b"};
    // On pocket PC the consumed text suppresses the key-down; smartphone delivers the key-down
    // before the text, so it is logged all the same.
    EXPECT_EQ(log, FormImpl::is_smartphone() ? smartphone : pocket);
    // The release is injected after the check so the key is not left down for later tests.
    platform::inject_key('B', false, 0);
    FormImpl::pump_messages();
}

TEST_F(FormTest, AFinishedCompositionReachesTheFocusedControlAsOneText)
{
    Form form(nullptr, skin.properties(), u"Main");
    RecordingControl control(form, u"a", log);
    form.set_active(true);
    // The composition result is injected at the window with input focus, so the form's window
    // takes it here.
    platform::set_focus(form.window());
    FormImpl::pump_messages();
    log.clear();
    ASSERT_TRUE(platform::inject_composition_result(u"Gr\u00fc\u00dfe"));
    FormImpl::pump_messages();
    // The log is UTF-8; the literal is split after the escapes because a hex escape would
    // otherwise swallow the following e.
    EXPECT_EQ(log, (std::vector<std::string>{"a text Gr\xC3\xBC\xC3\x9F"
                                             "e"}));
    EXPECT_EQ(platform::InputContext(form.window()).result_string(), u"")
        << "the default procedure was done with it";
}

// A form that notes the clicks that reach it.
class ClickForm : public Form {
public:
    ClickForm(vestro::Properties& skin, std::vector<std::string>& log)
        : Form(nullptr, skin, u"Main"), log_(&log)
    {}
    // Each click broadcast on this form is logged as click followed by the sender's id, the lines
    // the Enter and Escape test keeps.
    void on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo&) override
    {
        log_->push_back("click " + platform::utf16_to_utf8(sender.id()));
    }

private:
    std::vector<std::string>* log_;
};

TEST_F(FormTest, EnterAndEscapePressTheDefaultAndCancelButtonsWhenNoControlTakesThem)
{
    ClickForm form(skin.properties(), log);
    RecordingControl control(form, u"a", log);
    // The OK button is held by unique_ptr so it can be destroyed mid-test, checking that the form
    // forgets a default button that went away.
    auto ok = std::make_unique<vestro::ControlButton>(form, u"ok", vestro::ControlMode::BY_ID);
    vestro::ControlButton cancel(form, u"cancel", vestro::ControlMode::BY_ID);
    form.set_default_button(ok.get());
    form.set_cancel_button(&cancel);
    form.set_active(true);
    control.set_focus();
    // Presses and releases a key whose character equals its code, pumping after each step, then
    // keeps only click lines so the recording control's own lines do not matter.
    const auto press = [&](std::uint32_t virtual_key) {
        FormImpl::pump_messages();
        log.clear();
        platform::inject_key(virtual_key, true, static_cast<char16_t>(virtual_key));
        FormImpl::pump_messages();
        platform::inject_key(virtual_key, false, 0);
        FormImpl::pump_messages();
        // rfind at position 0 tests whether the line starts with click.
        std::erase_if(log, [](const std::string& line) { return line.rfind("click", 0) != 0; });
        return log;
    };
    EXPECT_EQ(press(13), (std::vector<std::string>{"click ok"}));
    EXPECT_EQ(press(27), (std::vector<std::string>{"click cancel"}));
    EXPECT_EQ(press(32), (std::vector<std::string>{})) << "other keys press nothing";

    // A control that consumes keys takes Enter before the form's default button sees it.
    control.consumes_keys = true;
    EXPECT_EQ(press(13), (std::vector<std::string>{})) << "the focused control took Enter";
    control.consumes_keys = false;

    ok.reset();
    EXPECT_EQ(form.default_button(), nullptr) << "a button that left is forgotten";
    EXPECT_EQ(press(13), (std::vector<std::string>{}));
    // With no default button left, the form reports Enter as not handled.
    EXPECT_FALSE(form.on_key_down(vestro::KeyCode::enter));
}

TEST_F(FormTest, TapAndHoldOverAControlWithGesturesRaisesOnlyTheHold)
{
    Form form(nullptr, skin.properties(), u"Main");
    RecordingControl control(form, u"a", log);
    // With gestures on the control and a zero hold time, a press pumped before its release becomes
    // a hold at (15,15), inside control a at (10,10) of size 50 by 30.
    control.set_gestures(1);
    FormImpl::pump_messages();
    const Point at = form.get_window_position() + Point{15, 15};

    platform::inject_pointer(platform::PointerAction::down, to_platform(at));
    FormImpl::pump_messages();
    platform::inject_pointer(platform::PointerAction::up, to_platform(at));
    FormImpl::pump_messages();
    const std::vector<std::string> hold = {"a hold_down 15,15", "a hold_up 15,15"};
    EXPECT_EQ(log, hold);

    log.clear();
    // Down and up queued together before any pump leave no time for a hold, so a plain down and up
    // arrive; only the start of their coordinates is compared.
    platform::inject_pointer(platform::PointerAction::down, to_platform(at));
    platform::inject_pointer(platform::PointerAction::up, to_platform(at));
    FormImpl::pump_messages();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(log.front().substr(0, 11), "a down 15,1");
    EXPECT_EQ(log.back().substr(0, 9), "a up 15,1");
}

TEST_F(FormTest, APressEndsWithOneUpWhenTheCaptureIsTaken)
{
    Form form(nullptr, skin.properties(), u"Main");
    RecordingControl control(form, u"a", log);
    FormImpl::pump_messages();
    const Point at = form.get_window_position() + Point{15, 15};
    platform::inject_pointer(platform::PointerAction::down, to_platform(at));
    FormImpl::pump_messages();
    // The press captures the pointer to the form's window.
    EXPECT_EQ(platform::get_capture(), form.window());
    // Taking the capture away before the release makes the form end the press itself with one up,
    // and the later real release adds nothing.
    platform::set_capture(0);
    platform::release_capture();
    platform::inject_pointer(platform::PointerAction::up, to_platform(at));
    FormImpl::pump_messages();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "a down 15,15");
    EXPECT_EQ(log[1], "a up -1,-1") << "the capture ended before any move was seen";
}

class RefusingForm : public Form {
public:
    using Form::Form;
    bool can_close() override { return false; }
};

TEST_F(FormTest, AFormThatRefusesToCloseStaysOpenAndVisible)
{
    RefusingForm form(nullptr, skin.properties(), u"Main");
    form.close();
    EXPECT_TRUE(platform::is_window_visible(form.window()));
    platform::Message msg;
    // A refused close must not leave an end-modal message queued for the form's window either.
    EXPECT_FALSE(platform::peek_message(msg, form.window(), vestro::WM_FORM_END_MODAL,
                                        vestro::WM_FORM_END_MODAL, platform::PM_NOREMOVE));
}

// A form whose control runs `step` once the loop is running.
class ScriptedForm : public Form {
public:
    // Control a drives run and after, control b drives later, so both timers can be pending at the
    // same time.
    ScriptedForm(Form* owner, vestro::Properties& skin, std::vector<std::string>& log,
                 std::string name)
        : Form(owner, skin, u"Main"), trigger_(*this, u"a", log), later_(*this, u"b", log),
          log_(&log), name_(std::move(name))
    {}
    // Runs `step` from the running loop once every message posted before has been handled
    // (timers come last).
    void later(std::function<void()> step, double seconds = 0.001)
    {
        once(later_, seconds, std::move(step));
    }
    // As `later`, on a timer of its own, after the step `run` was given started.
    void after(double seconds, std::function<void()> step)
    {
        once(trigger_, seconds, std::move(step));
    }
    void run(std::function<void()> step)
    {
        once(trigger_, 0.001, std::move(step));
        log_->push_back(name_ + " loop");
        // do_modal blocks until this form's loop ends; the loop and ended lines bracket it in the
        // log so nesting order can be checked.
        do_modal();
        log_->push_back(name_ + " ended");
    }

private:
    // Each control has one handler slot, so a new step replaces any pending one on the same
    // control.
    static void once(RecordingControl& timer, double seconds, std::function<void()> step)
    {
        // The handler stops the timer before running the step, so a step that enters a nested loop
        // is not fired again from inside it; the step is moved into the handler and lives as long
        // as it.
        timer.on_timer_do = [&timer, step = std::move(step)] {
            timer.stop_timer();
            step();
        };
        timer.start_timer(seconds);
    }

    RecordingControl trigger_;
    RecordingControl later_;
    std::vector<std::string>* log_;
    std::string name_;
};

TEST_F(FormTest, NestedLoopsEndOnlyOnTheirOwnEndMessage)
{
    ScriptedForm main(nullptr, skin.properties(), log, "main");
    ScriptedForm form(&main, skin.properties(), log, "form");
    ScriptedForm dialog(&form, skin.properties(), log, "dialog");
    // Only the middle form asks for full screen, so the global flag should follow whichever form's
    // loop is current.
    form.set_full_screen(true);
    main.run([&] {
        form.run([&] {
            EXPECT_TRUE(Form::is_global_full_screen());
            dialog.run([&] {
                // While the dialog runs, both forms under it are disabled and the global flag is
                // off, as the dialog does not ask for full screen.
                EXPECT_FALSE(platform::is_window_enabled(main.window()));
                EXPECT_FALSE(platform::is_window_enabled(form.window()));
                EXPECT_FALSE(Form::is_global_full_screen());
                // Two quick close messages: the second reaches the form's loop.
                dialog.close();
                dialog.close();
            });
            // After the dialog's loop returns, the middle form is current again and enabled.
            EXPECT_EQ(Form::current_form(), &form);
            EXPECT_TRUE(Form::is_global_full_screen()) << "the form's flag is in force again";
            EXPECT_TRUE(platform::is_window_enabled(form.window()));
            // The form's loop is still running: it ends at its own close.
            form.later([&] {
                log.push_back("form still running");
                form.close();
            });
        });
        EXPECT_EQ(Form::current_form(), &main);
        EXPECT_FALSE(Form::is_global_full_screen());
        main.close();
    });
    EXPECT_EQ(Form::current_form(), nullptr);
    // Keeps only the loop, ended and running lines, dropping what the controls recorded.
    std::erase_if(log, [](const std::string& line) {
        return line.find(" loop") == std::string::npos &&
               line.find(" ended") == std::string::npos &&
               line.find(" running") == std::string::npos;
    });
    const std::vector<std::string> expected = {"main loop",    "form loop",          "dialog loop",
                                               "dialog ended", "form still running", "form ended",
                                               "main ended"};
    EXPECT_EQ(log, expected);
}

// A popup menu of two entries (11 and 12) for a window.
std::uintptr_t track_menu(platform::WindowHandle owner)
{
    // The MenuOwner wraps the new menu for the length of the call; with TPM_RETURNCMD the call
    // returns the chosen entry, 0 when nothing is chosen.
    const platform::MenuOwner menu(platform::create_popup_menu());
    platform::append_menu(menu.get(), platform::MF_STRING, 11, u"One");
    platform::append_menu(menu.get(), platform::MF_STRING, 12, u"Two");
    return platform::track_popup_menu(menu.get(), platform::TPM_RETURNCMD, 0, 0, owner);
}

int show_box(platform::WindowHandle owner)
{
    // A yes/no box; an owner of 0 makes a box without owner.
    return platform::present_message_box(platform::MessageBoxRequest{
        static_cast<int>(owner), u"Delete?", u"Question", platform::message_box_yes_no});
}

// A key pressed in the open box, else in the open menu (whose loop takes every key message).
void press(std::uint32_t key)
{
    platform::WindowHandle target = 0;
    // A message box always wins: a box replaces any target found before, while the shell menu is
    // taken only when nothing was found yet.
    for (platform::WindowHandle w : platform::top_level_windows())
        if (platform::get_class_name(w) == platform::message_box_class ||
            (target == 0 && platform::get_class_name(w) == u"MarventoShellMenu"))
            target = w;
    platform::post_message(target, platform::WM_KEYDOWN, key, 1);
}

// The loops that the form's close does not end (a menu of another window, a box without owner,
// a dialog): the form's end message reaches it there, and the form's loop ends once it runs
// again. Were it lost, the form's loop would run on to the check.
TEST_F(FormTest, AFormClosedWhileAnotherLoopRunsEndsItsLoopOnceControlComesBack)
{
    platform::CreateInfo info;
    info.class_name = u"FormTestOther";
    platform::register_class(
        platform::WindowClass{u"FormTestOther", platform::default_window_proc});
    // A plain window of another class, so the menu in the first case belongs to a window other
    // than the form.
    const platform::WindowHandle other = platform::create_window(info);
    struct Case {
        const char* what;
        std::function<void(ScriptedForm& main)> inner;
    } cases[] = {
        {"a popup menu",
         [&](ScriptedForm& main) {
             main.later([&] {
                 // main is closed while the menu's own loop runs; that close does not end a menu
                 // of another window, so Escape ends it, nothing chosen.
                 main.close();
                 press(27);
             });
             EXPECT_EQ(track_menu(other), 0u);
         }},
        {"a message box",
         [&](ScriptedForm& main) {
             main.later([&] {
                 main.close();
                 press(27);
             });
             // The box has no owner, so main's close leaves it open and Escape answers no.
             EXPECT_EQ(show_box(0), platform::message_box_id_no);
         }},
        {"a dialog",
         [&](ScriptedForm& main) {
             ScriptedForm dialog(&main, skin.properties(), log, "dialog");
             dialog.run([&] {
                 // Closing main from inside the dialog's loop puts main's end message into that
                 // loop before the dialog ends.
                 main.close();
                 dialog.close();
             });
         }},
    };
    for (const Case& c : cases) {
        log.clear();
        // A fresh main form per case, so no state from an earlier case is left.
        ScriptedForm main(nullptr, skin.properties(), log, "main");
        main.run([&] {
            c.inner(main);
            // Fifty milliseconds after the inner loop returns, this step would log main still
            // running; it must never fire, because main's loop has to end on the end message kept
            // from the inner loop.
            main.later(
                [&] {
                    log.push_back("main still running");
                    main.close();
                },
                0.05);
        });
        EXPECT_EQ(std::count(log.begin(), log.end(), "main still running"), 0) << c.what;
        EXPECT_EQ(log.back(), "main ended") << c.what;
    }
    platform::destroy_window(other);
}

// As every form's close at a signal: the menu or box over the form ends at once, nothing
// chosen, and the form's loop ends. Were they left open, the user would answer them later.
TEST_F(FormTest, ClosingAFormEndsTheMenuOrBoxOverItAtOnceWithNothingChosen)
{
    struct Case {
        const char* what;
        std::function<int(platform::WindowHandle)> open;
    } cases[] = {
        {"a popup menu", [](platform::WindowHandle w) { return int(track_menu(w)); }},
        {"a message box", show_box},
    };
    for (const Case& c : cases) {
        log.clear();
        ScriptedForm main(nullptr, skin.properties(), log, "main");
        // Starts at -1 so an answer that is never set fails the check.
        int answer = -1;
        main.run([&] {
            main.later([&] { main.close(); });
            // The fallback after half a second presses two keys in the open menu or box and closes
            // again; it must never run, because the first close should already have ended the menu
            // or box.
            main.after(0.5, [&] {
                log.push_back("still open");
                press(40);
                press(13);
                main.later([&] { main.close(); });
            });
            // The menu or box is owned by main's window here, so main's close reaches it directly.
            answer = c.open(main.window());
        });
        EXPECT_EQ(answer, 0) << c.what;
        EXPECT_EQ(std::count(log.begin(), log.end(), "still open"), 0) << c.what;
        EXPECT_EQ(log.back(), "main ended") << c.what;
    }
}

// Once the form has been closed (for the main form: the program ends), nothing opens over it,
// whatever its loop still handles before it ends.
TEST_F(FormTest, AFormThatIsEndingOpensNoMenuBoxOrDialog)
{
    int menus = 0;
    int boxes = 0;
    // Both hooks replace presenting and count any menu or box that would be shown; each returns a
    // real answer, so a menu or box that got through would count.
    platform::set_popup_menu_hook([&](const platform::PopupMenuRequest&) -> std::uintptr_t {
        ++menus;
        return 1;
    });
    platform::set_message_box_hook([&](const platform::MessageBoxRequest&) {
        ++boxes;
        return platform::message_box_id_ok;
    });
    ScriptedForm main(nullptr, skin.properties(), log, "main");
    ScriptedForm dialog(&main, skin.properties(), log, "dialog");
    main.run([&] {
        EXPECT_FALSE(main.is_ending());
        main.close();
        // The close marks main as ending at once, and the dialog with it, as it belongs to main.
        EXPECT_TRUE(main.is_ending());
        EXPECT_TRUE(dialog.is_ending()) << "it belongs to the main form";
        vestro::MenuItem root(u"root", u"");
        root.sub_items.add(vestro::MenuItem(u"one", u"One"));
        // The ending owner shows no menu; the empty id means nothing was chosen.
        EXPECT_EQ(vestro::show_popup_menu(main, root, Point{0, 0}), u"");
        Form::message_box(&main, u"Caption", u"Text");
        // The dialog's step must never run and its window stays hidden, even though run is called.
        dialog.run([&] {
            log.push_back("dialog opened");
            dialog.close();
        });
        EXPECT_FALSE(platform::is_window_visible(dialog.window()));
    });
    // Empty hooks restore normal presenting before the checks, so a failing check leaves no hook
    // behind for later tests.
    platform::set_popup_menu_hook({});
    platform::set_message_box_hook({});
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "dialog opened"), 0);
    EXPECT_EQ(log.back(), "main ended");
}

// A form that notes the reports of pictures that failed to load.
class PictureReportForm : public ScriptedForm {
public:
    using ScriptedForm::ScriptedForm;
    void on_picture_failed_to_load(const vestro::Picture& picture) override
    {
        ++reports;
        ScriptedForm::on_picture_failed_to_load(picture);
    }
    int reports = 0;
};

TEST_F(FormTest, APictureThatFailedClosesTheRunningDialogAndReachesItsOwner)
{
    MessageBoxCatcher boxes;
    PictureReportForm main(nullptr, skin.properties(), log, "main");
    PictureReportForm dialog(&main, skin.properties(), log, "dialog");
    const vestro::Picture picture(u"/nowhere/look.skin", u"frame", false, 2);
    // The dialog reports to itself, closes, and passes the report to its owner.
    dialog.run([&] { dialog.on_picture_failed_to_load(picture); });
    EXPECT_FALSE(platform::is_window_visible(dialog.window())) << "the dialog closed";
    EXPECT_EQ(dialog.reports, 1);
    EXPECT_EQ(main.reports, 1);
    // Only main, having no owner, shows the box, owned by its window and listing the picture's
    // name, scale and base path.
    ASSERT_EQ(boxes.boxes.size(), 1u) << "only the form without owner shows the box";
    EXPECT_EQ(boxes.boxes[0].owner, static_cast<int>(main.window()));
    EXPECT_EQ(boxes.boxes[0].caption, u"Out of memory");
    EXPECT_EQ(boxes.boxes[0].text, u"name=frame\nscale=2\nbase_path=/nowhere/look.skin");

    // A default picture gives empty fields in the box.
    main.on_picture_failed_to_load(vestro::Picture());
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, u"name=\nscale=\nbase_path=");
    // main is not running a loop here, so the report shows its box and leaves the form open.
    EXPECT_TRUE(platform::is_window_visible(main.window())) << "a form not running stays open";
}

} // namespace
