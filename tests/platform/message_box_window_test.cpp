// The message box as a modal "#32770" window on the screen, answered by taps and keys from
// another thread while the UI thread runs the box.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/window/input.h"
#include "platform/window/message.h"
#include "platform/window/message_box_window.h"
#include "platform/window/owned_loop.h"
#include "platform/window/window.h"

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

} // namespace
