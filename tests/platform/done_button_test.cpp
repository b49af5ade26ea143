/*
 * Tests the button that shell_done_button puts on a form. A headless screen fixture hosts a
 * visible form whose procedure records the wparam of each WM_COMMAND in commands_. It reaches that
 * vector through the file-level commands_seen pointer, which SetUp sets and TearDown clears. Each
 * test taps or drags on the fake display, drains the queue and checks what the form heard, and
 * whether the button and form still exist.
 */
#include "platform/menu/done_button.h"

#include "platform/window/message.h"
#include "platform/window/window.h"

#include "tests/platform/support/headless_screen_fixture.h"

#include <vector>

using namespace platform;

namespace {

// A plain pointer, because form_proc is a free function with no fixture to reach; it is null
// outside a test, so form_proc must only run between SetUp and TearDown.
std::vector<WParam>* commands_seen = nullptr;

LResult form_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    if (message == WM_COMMAND)
        commands_seen->push_back(wparam);
    return default_window_proc(window, message, wparam, lparam);
}

class DoneButtonTest : public HeadlessScreenFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HeadlessScreenFixture::SetUp());
        commands_seen = &commands_;
        register_class(WindowClass{u"DoneButtonTestForm", form_proc});
        CreateInfo info;
        info.class_name = u"DoneButtonTestForm";
        info.style = WS_VISIBLE;
        info.x = 0;
        // The form starts below a 26-pixel title band, where the button is expected at 204..240 by
        // 0..26.
        info.y = 26;
        info.width = 240;
        info.height = 294;
        form_ = create_window(info);
    }
    void TearDown() override
    {
        destroy_window(form_);
        HeadlessScreenFixture::TearDown();
        commands_seen = nullptr;
    }

    std::vector<WParam> commands_;
    WindowHandle form_ = 0;
};

TEST_F(DoneButtonTest, TapOnOkSendsIdOkWhileShown)
{
    ASSERT_TRUE(shell_done_button(form_, SHDB_SHOW));
    ASSERT_TRUE(shell_done_button(form_, SHDB_SHOW)) << "asking twice shows one button";
    const WindowHandle button = done_button_of(form_);
    ASSERT_NE(button, 0u);
    EXPECT_EQ(get_window_rect(button), (Rect{204, 0, 240, 26})) << "right end of the title band";
    // The tap yields IDOK. The press dragged off to x 100 yields nothing, so exactly one IDOK is
    // expected.
    display_->tap(Point{220, 10});
    display_->drag(Point{220, 10}, Point{100, 10});
    drain();
    EXPECT_EQ(commands_, (std::vector<WParam>{IDOK})) << "a press dragged away does nothing";
    EXPECT_EQ(get_active_window(), form_);

    // Once the form is hidden, a tap on the same spot must not add a second command.
    show_window(form_, SW_HIDE);
    display_->tap(Point{220, 10});
    drain();
    EXPECT_EQ(commands_.size(), 1u) << "a hidden form is not told";

    ASSERT_TRUE(shell_done_button(form_, SHDB_HIDE));
    EXPECT_EQ(done_button_of(form_), 0u);
    // An unknown flag value and a handle that names no window are both refused.
    EXPECT_FALSE(shell_done_button(form_, 7));
    EXPECT_FALSE(shell_done_button(9999, SHDB_SHOW));
}

TEST_F(DoneButtonTest, GoesWithItsWindow)
{
    ASSERT_TRUE(shell_done_button(form_, SHDB_SHOW));
    const WindowHandle button = done_button_of(form_);
    // Destroying the form must also destroy its button.
    destroy_window(form_);
    EXPECT_FALSE(is_window(button));
}

} // namespace
