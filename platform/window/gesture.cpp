/*
 * Decides whether a stylus press is a tap-and-hold by watching the calling thread's queue for
 * mouse messages to the window until a deadline. look_at_stylus reports whether the stylus has
 * left, and recognize_gesture repeats it, sleeping in wait_message until a message arrives or the
 * deadline passes.
 */
#include "platform/window/gesture.h"

#include "platform/device/clock.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <atomic>
#include <cstdlib>

namespace platform {

namespace {

std::atomic<std::uint32_t> hold_time_ms{600};

enum class Seen { nothing, still, gone };

// What the stylus did since it went down, as the queue shows it. Small moves are taken out.
Seen look_at_stylus(WindowHandle window, Point down_at)
{
    Message msg;
    while (peek_message(msg, window, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
        if (msg.message != WM_MOUSEMOVE)
            return Seen::gone;
        const Point at{lparam_x(msg.lparam), lparam_y(msg.lparam)};
        // With hold_slop 5 and the stylus down at (10,10), a move to (15,14) is still a hold,
        // while one to (16,10) ends it.
        if (std::abs(at.x - down_at.x) > hold_slop || std::abs(at.y - down_at.y) > hold_slop)
            return Seen::gone;
        // The first mouse message in the queue was this move, so removing the first WM_MOUSEMOVE
        // removes it.
        peek_message(msg, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
    }
    return Seen::still;
}

} // namespace

void set_hold_time(std::uint32_t ms)
{
    hold_time_ms = ms;
}

std::uint32_t get_hold_time()
{
    return hold_time_ms;
}

int recognize_gesture(WindowHandle window, Point client_point, std::uint32_t flags)
{
    if (!is_window(window))
        return 0;
    const std::uint64_t deadline = monotonic_ms() + hold_time_ms;
    for (;;) {
        if (look_at_stylus(window, client_point) == Seen::gone)
            return 0;
        const std::uint64_t now = monotonic_ms();
        if (now >= deadline)
            return GN_CONTEXTMENU;
        // Example: with a 600 ms hold, checked 250 ms after the press, the wait is at most 350 ms.
        wait_message(static_cast<std::uint32_t>(deadline - now));
    }
}

} // namespace platform
