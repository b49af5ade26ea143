/*
 * Simulates the input panel with two process-wide atomic flags: `panel_simulated` decides whether
 * `sip_preference` may change `panel_shown`, and each real change of `panel_shown` sends
 * WM_SETTINGCHANGE to every top-level window. `get_sip_info` derives the geometry anew on each
 * call from the screen size and band heights.
 */
#include "platform/window/input_panel.h"

#include "platform/window/message.h"
#include "platform/window/screen_band.h"
#include "platform/window/window.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> panel_simulated{false};
std::atomic<bool> panel_shown{false};

void broadcast_change()
{
    for (WindowHandle window : top_level_windows())
        send_message(window, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
}

} // namespace

int input_panel_height()
{
    return get_screen_size().x < 480 ? 80 : 160;
}

SipInfo get_sip_info()
{
    const Point screen = get_screen_size();
    const int top = screen_bands_height(ScreenEdge::top);
    const int bottom = screen.y - screen_bands_height(ScreenEdge::bottom);
    SipInfo info;
    // For a 480 by 640 screen with 26-pixel bands at top and bottom, bottom is 614, the panel is
    // {0, 454, 480, 614}, and while it is shown the visible desktop is {0, 26, 480, 454}.
    info.input_panel = Rect{0, bottom - input_panel_height(), screen.x, bottom};
    info.flags = panel_shown ? SIPF_ON : 0;
    info.visible_desktop = Rect{0, top, screen.x, panel_shown ? info.input_panel.top : bottom};
    return info;
}

bool sip_preference(WindowHandle window, bool up)
{
    if (!is_window(window))
        return false;
    // The exchange returns the previous state, so repeating the same request broadcasts nothing.
    if (panel_simulated && panel_shown.exchange(up) != up)
        broadcast_change();
    return true;
}

void simulate_input_panel(bool present)
{
    if (!present && panel_shown.exchange(false))
        broadcast_change();
    panel_simulated = present;
}

} // namespace platform
