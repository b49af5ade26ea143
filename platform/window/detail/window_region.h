#pragma once

// The part of a window's client area that drawing through its DC may touch, on the screen.

#include "platform/gdi/detail/clip_region.h"
#include "platform/window/window_types.h"

namespace platform::detail {

struct WindowArea {
    bool exists = false;
    Point client_origin; // screen position of the client area's (0, 0)
    ClipRegion visible;  // screen coordinates
};

// The client area cut to its parents' client areas and to the screen, less the visible
// windows above it and its visible children. Empty for a hidden window.
WindowArea window_area(WindowHandle window);

} // namespace platform::detail
