/*
 * Finds where a window may draw on screen by starting from the whole screen and cutting it down.
 * It is cut to the window and each ancestor, less the visible siblings stacked above each of them,
 * and then less the window's own visible children. All lookups run under the window system's
 * mutex.
 */
#include "platform/window/detail/window_region.h"

#include "platform/window/detail/window_system.h"

#include <mutex>

namespace platform::detail {
namespace {

Rect screen_rect_of(WindowSystem& s, WindowHandle h, const WindowRecord& w)
{
    const Point o = s.client_origin(h);
    // The rectangle keeps the window's size but is placed at its client origin, the sum of its own
    // and its ancestors' offsets.
    return {o.x, o.y, o.x + w.rect.width(), o.y + w.rect.height()};
}

// Cuts `region` to the window and each of its ancestors, less the visible siblings above
// each of them.
void cut_to_ancestors(WindowSystem& s, WindowHandle h, ClipRegion& region)
{
    for (WindowHandle current = h; current != 0;) {
        WindowRecord* w = s.find_local(current);
        if (!w)
            return;
        region.intersect(screen_rect_of(s, current, *w));
        for (WindowHandle sibling : s.siblings(*w)) {
            // Sibling lists run from top to bottom, so the windows before this one in the list are
            // exactly those above it.
            if (sibling == current)
                break;
            WindowRecord* above = s.find_local(sibling);
            if (above && s.visible(sibling))
                region.subtract(screen_rect_of(s, sibling, *above));
        }
        current = w->parent;
    }
}

void cut_out_children(WindowSystem& s, const WindowRecord& w, ClipRegion& region)
{
    for (WindowHandle child : w.children) {
        WindowRecord* c = s.find_local(child);
        if (c && s.visible(child))
            region.subtract(screen_rect_of(s, child, *c));
    }
}

} // namespace

WindowArea window_area(WindowHandle window)
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    WindowArea area;
    WindowRecord* w = s.find_local(window);
    if (!w)
        return area;
    area.exists = true;
    area.client_origin = s.client_origin(window);
    // A hidden window still reports exists and its origin, but its visible region stays empty.
    if (!s.visible(window))
        return area;
    area.visible = ClipRegion(Rect{0, 0, s.screen.x, s.screen.y});
    cut_to_ancestors(s, window, area.visible);
    cut_out_children(s, *w, area.visible);
    return area;
}

} // namespace platform::detail
