#include "platform/window/detail/desktop.h"

#include "platform/gdi/detail/gdi_state.h"
#include "platform/gdi/gdi.h"
#include "platform/window/detail/window_system.h"

#include <algorithm>
#include <mutex>

namespace platform::detail {
namespace {

// What is still bare under the drawing lock: a window shown since the screen was left bare
// draws there itself. Requires the drawing lock, not the window system's.
ClipRegion take_bare_desktop(DisplayEvents*& display)
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    ClipRegion bare;
    for (const Rect& part : s.bare_desktop.rects()) {
        const ClipRegion still_bare = s.bare_part(part);
        for (const Rect& piece : still_bare.rects())
            bare.unite(piece);
    }
    s.bare_desktop = ClipRegion{};
    display = s.display;
    return bare;
}

void fill(Surface& screen, const Rect& part)
{
    const Rect on_screen = intersect_rect(part, Rect{0, 0, screen.width(), screen.height()});
    for (int y = on_screen.top; y < on_screen.bottom; ++y)
        std::fill(screen.row(y) + on_screen.left, screen.row(y) + on_screen.right, opaque_black);
}

} // namespace

void show_desktop_where_bare()
{
    DisplayEvents* display = nullptr;
    Rect filled;
    {
        ScreenLock drawing;
        const ClipRegion bare = take_bare_desktop(display);
        if (bare.empty())
            return;
        Surface& screen = screen_surface();
        for (const Rect& part : bare.rects())
            fill(screen, part);
        filled = bare.bounds();
    }
    if (display)
        display->window_painted(0, filled);
}

} // namespace platform::detail
