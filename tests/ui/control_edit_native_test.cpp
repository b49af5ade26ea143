// The Smartphone's edit: a native edit window over the control does the editing, the control
// mirrors its text and raises one text change per change of it, and keys and focus keep
// working across the form.

#include "tests/ui/support/edit_fixture.h"

#include "platform/window/edit_window.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tests/support/scoped_log.h"
#include "tests/ui/support/golden.h"
#include "ui/controls/control_edit_native_impl.h"

using vestro::ControlEdit;
using vestro::ControlEditNativeImpl;

namespace {

// Builds the fixture for the smartphone edition, the one where an edit gets a native edit window,
// as the first test asserts.
class ControlEditNativeTest : public EditFixture {
protected:
    ControlEditNativeTest() : EditFixture(platform::Edition::smartphone) {}

    static platform::WindowHandle native(const ControlEdit& edit)
    {
        // The cast holds only while impl is a ControlEditNativeImpl, as it is under the smartphone
        // edition of this fixture.
        return static_cast<ControlEditNativeImpl*>(edit.impl())->window();
    }
    // A visible top-level window that is not the form's, as another program's would be.
    static platform::WindowHandle other_window()
    {
        // A popup that is visible and unrelated to the form, so focus and foreground can leave the
        // form entirely.
        platform::register_class(
            platform::WindowClass{u"OtherProgram", platform::default_window_proc});
        platform::CreateInfo info;
        info.class_name = u"OtherProgram";
        info.style = platform::WS_POPUP | platform::WS_VISIBLE;
        info.width = 50;
        info.height = 50;
        return platform::create_window(info);
    }
    static int input_mode(const ControlEdit& edit)
    {
        // Reads the mode back from the native window, so the tests check what reached the window,
        // not what the control kept.
        return static_cast<int>(
            platform::send_message(native(edit), platform::EM_GETINPUTMODE, 0, 0));
    }
};

TEST_F(ControlEditNativeTest, ANativeEditWindowLiesOverTheControlWithItsText)
{
    ASSERT_TRUE(vestro::FormImpl::is_smartphone());
    const test_support::ScopedLog log;
    auto edit = make_edit(u"edit");
    ASSERT_NE(edit->impl(), nullptr);
    // The control does not draw its text; the native window does.
    EXPECT_FALSE(edit->impl()->draws());
    const platform::WindowHandle window = native(*edit);
    ASSERT_TRUE(platform::is_window(window));
    EXPECT_EQ(platform::get_parent(window), form().window());
    EXPECT_TRUE(platform::is_window_visible(window));
    EXPECT_EQ(platform::get_window_text(window), u"abc def");
    const platform::Rect rect = platform::get_window_rect(window);
    // The window's screen rectangle must equal the form's window position plus the control's
    // position, with the control's size.
    const vestro::Point origin = form().get_window_position() + edit->position();
    EXPECT_EQ(rect.left, origin.x);
    EXPECT_EQ(rect.top, origin.y);
    EXPECT_EQ(rect.width(), edit->size().x);
    EXPECT_EQ(rect.height(), edit->size().y);
    EXPECT_NE(log.text().find(
                  "ControlEditNativeImpl::ControlEditNativeImpl hwnd=" + std::to_string(window) +
                  " form_hwnd=" + std::to_string(form().window())),
              std::string::npos);

    edit->set_visible(false);
    EXPECT_FALSE(platform::is_window_visible(window));
    edit->set_visible(true);

    // Reloading destroys the old window and creates a new one that gets the control's text again;
    // destroying the control destroys its window.
    edit->load_properties();
    EXPECT_FALSE(platform::is_window(window)) << "a new load makes a new window";
    const platform::WindowHandle second = native(*edit);
    EXPECT_EQ(platform::get_window_text(second), u"abc def");
    edit.reset();
    EXPECT_FALSE(platform::is_window(second));
}

TEST_F(ControlEditNativeTest, TypingRaisesOneTextChangePerChangeOfTheWindowText)
{
    const auto edit = make_edit(u"edit");
    focus(*edit);
    EXPECT_EQ(platform::get_focus(), native(*edit));
    // Trace: focus selects all of "abc def", x replaces it, y appends, left moves the caret before
    // y, and backspace removes x, leaving "y"; the caret move raises no change.
    key('X', u'x'); // the focus selected everything: typing replaces it
    key('Y', u'y');
    key(vk_left);
    key(vk_back, u'\b');
    EXPECT_EQ(edit->get_text(), u"y");
    EXPECT_EQ(form().events,
              (std::vector<std::string>{"change edit x", "change edit xy", "change edit y"}));
    EXPECT_EQ(edit->caret(), 0) << "the control's own caret is never past its text";

    form().events.clear();
    // Setting the same text raises nothing; a different text raises one change and is written into
    // the window.
    edit->set_text(u"y");
    EXPECT_TRUE(form().events.empty());
    edit->set_text(u"new");
    EXPECT_EQ(form().events, std::vector<std::string>{"change edit new"});
    EXPECT_EQ(platform::get_window_text(native(*edit)), u"new");
    edit->set_selection(1, 3);
    const auto selection = platform::send_message(native(*edit), platform::EM_GETSEL, 0, 0);
    // EM_GETSEL packs the start into the low 16 bits and the end into the high 16 bits: 1 | 3<<16.
    EXPECT_EQ(selection, 1 | (3 << 16));
}

TEST_F(ControlEditNativeTest, InputModesReachTheWindowByName)
{
    const auto edit = make_edit(u"edit");
    edit->impl()->set_input_mode(u"Numbers");
    EXPECT_EQ(input_mode(*edit), static_cast<int>(platform::IM_NUMBERS));
    // Names match case-sensitively; "numbers" matches nothing, so the window keeps the mode it
    // had.
    edit->impl()->set_input_mode(u"numbers");
    EXPECT_EQ(input_mode(*edit), static_cast<int>(platform::IM_NUMBERS)) << "names are exact";
    edit->impl()->set_input_mode(u"TextDefault");
    EXPECT_EQ(input_mode(*edit), static_cast<int>(platform::IM_TEXT));
    edit->impl()->set_input_mode(u"Numbers");
    focus(*edit);
    // Focus selected all, so 1 replaces the text, and the letter is dropped in numbers mode.
    key('1', u'1');
    key('A', u'a');
    EXPECT_EQ(edit->get_text(), u"1");
}

TEST_F(ControlEditNativeTest, DownInTheWindowMovesTheFocusToTheNextControl)
{
    const auto edit = make_edit(u"edit");
    const auto second = make_edit(u"second");
    focus(*edit);
    // Up and down in the native window move the form's focus between controls, and the native
    // focus follows.
    key(vk_down);
    EXPECT_TRUE(second->is_focused());
    EXPECT_EQ(platform::get_focus(), native(*second));
    key(vk_up);
    EXPECT_TRUE(edit->is_focused());
    EXPECT_EQ(platform::get_focus(), native(*edit));
}

TEST_F(ControlEditNativeTest, FocusFromAnotherProgramsWindowActivatesTheForm)
{
    const test_support::ScopedLog log;
    const auto edit = make_edit(u"edit");
    form().set_active(true);
    const platform::WindowHandle other = other_window();
    platform::set_foreground_window(other);
    platform::set_focus(other);
    vestro::FormImpl::pump_messages();
    ASSERT_EQ(platform::get_focus(), other);

    // Focusing the edit's window while another program's window is active brings the form's window
    // to the front and logs both the foreign focus and the loss of focus.
    platform::set_focus(native(*edit));
    vestro::FormImpl::pump_messages();
    EXPECT_EQ(platform::get_active_window(), form().window());
    EXPECT_TRUE(edit->is_focused());
    const std::string text = log.text();
    EXPECT_NE(text.find("ControlEditNativeImpl::WM_SETFOCUS from another app"), std::string::npos);
    EXPECT_NE(text.find("ControlEditNativeImpl::WM_KILLFOCUS"), std::string::npos);
    platform::destroy_window(other);
}

// Typing goes where the form's focus is: into the edit's window when the form comes back to the
// front with the edit focused, to the form (and its focused control) once the edit lost it.
TEST_F(ControlEditNativeTest, TypingAfterTheFormComesBackReachesTheFocusedControl)
{
    const auto edit = make_edit(u"edit");
    std::vector<std::string> log;
    RecordingControl other(form(), u"plain", log);
    other.consumes_text = true;
    focus(*edit);
    edit->set_text(u"");
    log.clear();

    const platform::WindowHandle away = other_window();
    platform::set_foreground_window(away);
    platform::set_focus(away);
    vestro::FormImpl::pump_messages();
    ASSERT_EQ(platform::get_focus(), away);
    platform::set_foreground_window(form().window());
    vestro::FormImpl::pump_messages();
    // When the form comes back to the front, the native focus returns to the edit's window, and
    // the plain control gets no keys.
    EXPECT_EQ(platform::get_focus(), native(*edit));
    key('X', u'x');
    EXPECT_EQ(edit->get_text(), u"x");
    EXPECT_TRUE(log.empty());

    // Once another control takes the form's focus, the form's own window holds the native focus
    // and passes the typed y to that control.
    other.set_focus();
    vestro::FormImpl::pump_messages();
    EXPECT_EQ(platform::get_focus(), form().window());
    key('Y', u'y');
    EXPECT_EQ(edit->get_text(), u"x") << "the edit's window no longer takes the keys";
    EXPECT_NE(std::find(log.begin(), log.end(), "plain text y"), log.end());
    platform::destroy_window(away);
}

TEST_F(ControlEditNativeTest, TheControlDrawsItsBackgroundAndTheWindowItsText)
{
    const auto edit = make_edit(u"edit");
    const auto plain = make_edit(u"plain");
    plain->set_text(u"plain");
    // Pumps so the focus change is drawn before the screen is compared with the golden picture.
    focus(*edit);
    vestro::FormImpl::pump_messages();
    expect_matches_golden(screen().shown(), "edit_native_240x320.png");
}

} // namespace
