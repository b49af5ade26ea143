/*
 * Checks that the screen can be read from a display thread while the main thread paints a 32 × 32
 * window alternately red and blue through a window DC, creating and deleting a brush and a bitmap
 * each round. The display thread reads the screen both through copy_screen and directly under a
 * ScreenLock, and counts as torn every read where the two corners of the window differ. Afterwards
 * the window is destroyed and pending messages are drained.
 */
#include "platform/gdi/gdi.h"

#include "platform/window/message.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

LResult plain_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    return default_window_proc(h, m, w, l);
}

// A display thread reads the screen while the UI thread draws through a window DC and makes
// and drops bitmaps: every read sees whole fills of one colour or the other.
TEST(GdiThreadTest, TheScreenCanBeReadWhileAWindowDrawsOnIt)
{
    set_screen_size(64, 64);
    register_class(WindowClass{u"GdiMt", plain_proc, 0, 0});
    CreateInfo info;
    info.class_name = u"GdiMt";
    info.style = WS_VISIBLE | WS_POPUP;
    info.width = 32;
    info.height = 32;
    const WindowHandle window = create_window(info);
    ASSERT_NE(window, 0u);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread display([&] {
        while (!done) {
            const Surface copy = copy_screen();
            // A copy must never catch a fill half done.
            if (copy.pixel(0, 0) != copy.pixel(31, 31))
                ++torn;
            // Reading screen_surface() directly is only valid while the ScreenLock is held.
            const ScreenLock hold;
            const Surface& screen = screen_surface();
            if (screen.pixel(0, 0) != screen.pixel(31, 31))
                ++torn;
        }
    });
    for (int i = 0; i < 300; ++i) {
        const DcHandle dc = get_dc(window);
        const GdiObject brush = create_solid_brush(i % 2 ? rgb(255, 0, 0) : rgb(0, 0, 255));
        const GdiObject bitmap = create_dib_section(8, 8);
        fill_rect(dc, Rect{0, 0, 32, 32}, brush);
        delete_object(bitmap);
        delete_object(brush);
        release_dc(window, dc);
    }
    done = true;
    display.join();
    EXPECT_EQ(torn.load(), 0);
    destroy_window(window);
    Message m;
    while (peek_message(m)) {
    }
}

} // namespace
