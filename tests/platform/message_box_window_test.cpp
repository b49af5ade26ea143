// The message box as a modal "#32770" window on the screen, answered by taps and keys from
// another thread while the UI thread runs the box.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/menu/menu_bar.h"
#include "platform/window/edit_window.h"
#include "platform/window/hot_key.h"
#include "platform/window/input.h"
#include "platform/window/message.h"
#include "platform/window/message_box_window.h"
#include "platform/window/owned_loop.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"

#include "tests/platform/support/headless_screen_fixture.h"

using namespace platform;

namespace {

// Posted to the owner: it is closed, as a form's close tells its boxes.
constexpr std::uint32_t owner_closed = WM_USER + 60;

LResult owner_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    if (message == owner_closed)
        OwnedLoop::end_loops_of(window);
    return default_window_proc(window, message, wparam, lparam);
}

// The box of this process (the window directory would also show those of other processes).
WindowHandle local_box(const std::u16string& caption)
{
    for (WindowHandle window : top_level_windows())
        if (get_class_name(window) == message_box_class && get_window_text(window) == caption)
            return window;
    return 0;
}

class MessageBoxWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_device_profile(DeviceProfile{});
        display_ = open_display(DisplayKind::headless);
        ASSERT_TRUE(display_);
        set_message_box_presenter(present_message_box);
        register_class(WindowClass{u"BoxOwner", owner_proc});
        CreateInfo info;
        info.class_name = u"BoxOwner";
        info.style = WS_VISIBLE;
        info.x = CW_USEDEFAULT;
        info.width = CW_USEDEFAULT;
        owner_ = create_window(info);
    }
    void TearDown() override
    {
        destroy_window(owner_);
        display_.reset();
        reset_device_profile();
    }

    // Waits (on another thread) until the box is the active window with the keyboard focus,
    // then acts on it.
    template <class Act>
    std::thread answer_with(Act act)
    {
        return std::thread([this, act] {
            WindowHandle box = 0;
            while (box == 0 || get_active_window() != box || get_focus() != box) {
                box = local_box(caption_);
                std::this_thread::yield();
            }
            owner_was_enabled_ = is_window_enabled(owner_);
            act(box);
        });
    }

    std::unique_ptr<Display> display_;
    WindowHandle owner_ = 0;
    const std::u16string caption_ = u"Marvento";
    std::atomic<bool> owner_was_enabled_{true};
};

TEST_F(MessageBoxWindowTest, ATapOnAButtonAnswersAndTheOwnerIsDisabledMeanwhile)
{
    std::thread user = answer_with([](WindowHandle box) {
        const Rect r = get_window_rect(box);
        inject_pointer(PointerAction::down, Point{r.left + 10, r.bottom - 10});
        inject_pointer(PointerAction::up, Point{r.left + 10, r.bottom - 10});
    });
    const int answer = show_message_box(static_cast<int>(owner_), u"Save the track?", caption_,
                                        message_box_ok_cancel);
    user.join();
    EXPECT_EQ(answer, message_box_id_ok);
    EXPECT_FALSE(owner_was_enabled_);
    EXPECT_TRUE(is_window_enabled(owner_));
    EXPECT_EQ(local_box(caption_), 0u) << "the box is gone";
}

TEST_F(MessageBoxWindowTest, EnterTakesTheFirstButtonAndEscapeCancelOrNo)
{
    struct Case {
        std::uint32_t flags;
        std::uint32_t key;
        int answer;
    };
    const Case cases[] = {
        {message_box_yes_no, 13, message_box_id_yes},
        {message_box_yes_no, 27, message_box_id_no},
        {message_box_yes_no_cancel, 27, message_box_id_cancel},
        {message_box_ok, 27, message_box_id_ok},
        {message_box_abort_retry_ignore, 27, message_box_id_ignore},
    };
    for (const Case& c : cases) {
        std::thread user = answer_with([&](WindowHandle) { inject_key(c.key, true, 0); });
        EXPECT_EQ(show_message_box(static_cast<int>(owner_), u"Text", caption_, c.flags), c.answer)
            << c.flags << " " << c.key;
        user.join();
        inject_key(c.key, false, 0);
        Message msg;
        while (peek_message(msg))
            dispatch_message(msg);
    }
}

TEST_F(MessageBoxWindowTest, ClosingTheOwnerEndsTheBoxAtOnceWithNoButtonChosen)
{
    std::thread closer =
        answer_with([this](WindowHandle) { post_message(owner_, owner_closed, 0, 0); });
    const int answer = show_message_box(static_cast<int>(owner_), u"Delete the track?", caption_,
                                        message_box_yes_no);
    closer.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(local_box(caption_), 0u) << "the box is gone";
    EXPECT_TRUE(is_window_enabled(owner_));
}

// --- The Smartphone ---------------------------------------------------------------------------

// Posted to the form while its box is open: the user's keys, taken by the box's loop.
constexpr std::uint32_t user_acts = WM_USER + 61;

struct SmartphoneForm {
    std::vector<Message> seen_while_disabled;
    std::vector<WParam> commands;
    std::vector<std::uint32_t> keys;
    WindowHandle edit = 0;
    std::vector<std::vector<std::u16string>> soft_keys_shown;
};
SmartphoneForm* smartphone_form = nullptr;

// The captions of the menu bars in the bottom band, and of whose window.
std::vector<std::u16string> captions_of_shown_bar(WindowHandle* owner)
{
    for (WindowHandle window : top_level_windows()) {
        if (!is_menu_bar(window) || !is_window_visible(window))
            continue;
        *owner = get_owner(window);
        return {get_menu_bar_button(window, 0)->text, get_menu_bar_button(window, 1)->text};
    }
    return {};
}

// A form as the Smartphone's forms are: Back taken over as its hot key is Escape, which ends
// its in-place edit; its soft keys give their commands.
LResult smartphone_form_proc(WindowHandle window, std::uint32_t message, WParam wparam,
                             LParam lparam)
{
    SmartphoneForm& form = *smartphone_form;
    const bool input = message == WM_HOTKEY || message == WM_COMMAND ||
                       (message >= WM_KEYFIRST && message <= WM_KEYLAST);
    if (input && !is_window_enabled(window))
        form.seen_while_disabled.push_back(Message{window, message, wparam, lparam, 0, {}, 0, {}});
    if (message == WM_HOTKEY && !(lparam & MOD_KEYUP) && form.edit != 0) {
        destroy_window(form.edit);
        form.edit = 0;
    }
    if (message == WM_COMMAND && (wparam >> 16) == 0)
        form.commands.push_back(wparam & 0xFFFF);
    if (message == user_acts) {
        WindowHandle owner = 0;
        form.soft_keys_shown.push_back(captions_of_shown_bar(&owner));
        EXPECT_EQ(get_class_name(owner), message_box_class) << "the box's own keys";
        for (std::uint32_t key : form.keys) {
            inject_key(key, true, 0);
            inject_key(key, false, 0);
        }
        set_timer(window, 1, 1);
    }
    // A box the keys left open is closed with its owner once they were taken: no answer.
    if (message == WM_TIMER) {
        kill_timer(window, 1);
        OwnedLoop::end_loops_of(window);
    }
    return default_window_proc(window, message, wparam, lparam);
}

class SmartphoneBoxTest : public HeadlessScreenFixture {
protected:
    SmartphoneBoxTest() { profile_ = parse_device_profile("smartphone:176x220").value(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HeadlessScreenFixture::SetUp());
        smartphone_form = &form_;
        set_message_box_presenter(present_message_box);
        register_class(WindowClass{u"SmartphoneBoxForm", smartphone_form_proc});
        CreateInfo info;
        info.class_name = u"SmartphoneBoxForm";
        info.style = WS_VISIBLE;
        info.x = info.width = CW_USEDEFAULT;
        window_ = create_window(info);
        MenuBarInfo keys;
        keys.parent = window_;
        keys.resource_id = shell_soft_key_resource;
        keys.module = shell_soft_key_module;
        bar_ = create_menu_bar(keys);
        set_menu_bar_button(bar_, soft_key_left_command, {TBIF_TEXT, 0, 0, u"Close"});
        set_menu_bar_button(bar_, soft_key_right_command, {TBIF_TEXT, 0, 0, u"Open"});
        const unsigned both = SHMBOF_NODEFAULT | SHMBOF_NOTIFY;
        ASSERT_TRUE(override_menu_bar_key(bar_, VK_ESCAPE, both | both << 16));
        drain();
    }
    void TearDown() override
    {
        set_message_box_presenter({});
        destroy_window(window_);
        HeadlessScreenFixture::TearDown();
        smartphone_form = nullptr;
    }

    // The form's in-place edit, holding a name and the focus.
    void start_edit()
    {
        CreateInfo info;
        info.class_name = edit_window_class;
        info.style = WS_CHILD | WS_VISIBLE;
        info.title = u"Trip";
        info.width = 100;
        info.height = 20;
        info.parent = window_;
        form_.edit = create_window(info);
        set_focus(form_.edit);
    }

    // Shows a box over the form and presses the keys in it.
    int answer_box(std::uint32_t flags, std::vector<std::uint32_t> keys)
    {
        form_.keys = std::move(keys);
        post_message(window_, user_acts, 0, 0);
        return show_message_box(static_cast<int>(window_), u"No track in it.", u"Marvento", flags);
    }

    SmartphoneForm form_;
    WindowHandle window_ = 0;
    WindowHandle bar_ = 0;
};

// The box's buttons are its soft keys in the bottom band, and Back gives its cancel answer: the
// keys reach the box alone, and the form's in-place edit beneath stays as it was.
TEST_F(SmartphoneBoxTest, BackAndTheSoftKeysReachTheBoxAlone)
{
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::vector<std::uint32_t> keys;
        int answer;
        std::vector<std::u16string> soft_keys;
    } cases[] = {
        {"Back in a Yes/No box",
         message_box_yes_no,
         {VK_ESCAPE},
         message_box_id_no,
         {u"Yes", u"No"}},
        {"the left key", message_box_yes_no, {VK_F1}, message_box_id_yes, {u"Yes", u"No"}},
        {"the right key", message_box_yes_no, {VK_F2}, message_box_id_no, {u"Yes", u"No"}},
        {"Back in an OK box", message_box_ok, {VK_ESCAPE}, message_box_id_ok, {u"OK", u""}},
        {"the left key of an OK box", message_box_ok, {VK_F1}, message_box_id_ok, {u"OK", u""}},
        {"its right key has nothing",
         message_box_ok,
         {VK_F2, VK_ESCAPE},
         message_box_id_ok,
         {u"OK", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form_ = SmartphoneForm{};
        start_edit();
        drain();
        EXPECT_EQ(answer_box(c.flags, c.keys), c.answer);
        drain();
        EXPECT_EQ(form_.soft_keys_shown, (std::vector<std::vector<std::u16string>>{c.soft_keys}));
        EXPECT_EQ(form_.seen_while_disabled.size(), 0u) << "keys reached the form beneath";
        ASSERT_NE(form_.edit, 0u) << "Back ended the form's edit";
        EXPECT_EQ(get_window_text(form_.edit), u"Trip");

        // The form's own keys are back, and its Close still works.
        WindowHandle owner = 0;
        EXPECT_EQ(captions_of_shown_bar(&owner), (std::vector<std::u16string>{u"Close", u"Open"}));
        EXPECT_EQ(owner, window_);
        form_.commands.clear();
        display_->press_key(VK_F1);
        drain();
        EXPECT_EQ(form_.commands, (std::vector<WParam>{WParam(soft_key_left_command)}));
        destroy_window(form_.edit);
    }
}

} // namespace
