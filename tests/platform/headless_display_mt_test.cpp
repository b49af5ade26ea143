/*
 * Checks that a window painting on another thread and the headless display reading what it shows
 * can run at once. The painter thread creates a window whose procedure fills its client area with
 * the colour in its user data, repaints it 201 times, then waits for the main thread's last look
 * before destroying it. The main thread reads the shown surface until the painter is done and it
 * has looked at least once, expecting every look opaque, then the last colour, then the black
 * desktop.
 */
#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/gdi/gdi.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

// Messages other than WM_PAINT go to the default procedure; the brush colour is the window's user
// data, turned back into a ColorRef.
LResult painting_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    if (message != WM_PAINT)
        return default_window_proc(window, message, wparam, lparam);
    PaintInfo info;
    const DcHandle dc = begin_paint_dc(window, &info);
    const GdiObject brush = create_solid_brush(ColorRef(get_window_user_data(window)));
    fill_rect(dc, get_client_rect(window), brush);
    end_paint_dc(window, info, dc);
    delete_object(brush);
    return 0;
}

void dispatch_waiting()
{
    Message m;
    while (peek_message(m))
        dispatch_message(m);
}

// A window of another thread repaints again and again while the display's thread looks at
// what is shown; the last paint is what stays until the window goes, and then the desktop.
TEST(HeadlessDisplayThreads, PaintsOfAnotherThreadAreShownWhileTheScreenIsRead)
{
    set_device_profile(DeviceProfile{});
    auto display = open_display(DisplayKind::headless);
    ASSERT_NE(display, nullptr);
    register_class(WindowClass{u"Painter", painting_proc, 0, 0});
    std::atomic<bool> painted{false};
    std::atomic<bool> looked{false};
    std::thread painter([&] {
        CreateInfo info;
        info.class_name = u"Painter";
        info.style = WS_POPUP | WS_VISIBLE;
        info.x = 10;
        info.y = 10;
        info.width = 50;
        info.height = 50;
        const WindowHandle window = create_window(info);
        // Rounds 0 to 200 give red 0 to 200, so the final paint is red 200 with blue 100.
        for (int round = 0; round <= 200; ++round) {
            set_window_user_data(window, std::intptr_t(rgb(std::uint8_t(round), 0, 100)));
            invalidate_rect(window, nullptr, false);
            dispatch_waiting();
        }
        painted = true;
        while (!looked)
            std::this_thread::yield();
        destroy_window(window);
    });
    int looks = 0;
    while (!painted || looks == 0) {
        const Surface shown = display->shown();
        EXPECT_EQ(alpha_of(shown.pixel(30, 30)), 0xFF);
        ++looks;
    }
    EXPECT_EQ(display->shown().pixel(30, 30), bgra(200, 0, 100, 255))
        << "after " << looks << " looks";
    looked = true;
    painter.join();
    EXPECT_EQ(display->shown().pixel(30, 30), bgra(0, 0, 0, 255));
    display.reset();
    reset_device_profile();
}

} // namespace
