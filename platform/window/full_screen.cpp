/*
 * Records, per window, whether it asked the shell to hide the task bar and the input-panel button,
 * and lets the shell read those requests back. A request updates the map under its own mutex, then
 * calls detail::shell_changed with that mutex released so that the watchers can read the new
 * state. A window with no entry reads as all false, and entries of destroyed windows are dropped
 * when they are looked up.
 */
#include "platform/window/full_screen.h"

#include "platform/window/detail/window_system.h"
#include "platform/window/window.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct FullScreenState {
    bool task_bar_hidden = false;
    bool input_panel_button_hidden = false;
};

std::mutex state_mutex;

// Keyed by window; entries of destroyed windows are dropped when next looked at.
std::map<WindowHandle, FullScreenState>& states()
{
    static std::map<WindowHandle, FullScreenState> map;
    return map;
}

FullScreenState full_screen_state_of(WindowHandle window)
{
    const bool alive = is_window(window);
    std::lock_guard<std::mutex> hold(state_mutex);
    const auto it = states().find(window);
    if (it == states().end())
        return {};
    if (!alive) {
        states().erase(it);
        return {};
    }
    return it->second;
}

} // namespace

bool shell_full_screen(WindowHandle window, std::uint32_t state)
{
    if (!is_window(window))
        return false;
    {
        std::lock_guard<std::mutex> hold(state_mutex);
        FullScreenState& s = states()[window];
        if (state & SHFS_HIDETASKBAR)
            s.task_bar_hidden = true;
        // Show flags are applied after hide flags, so a state with both, such as SHFS_HIDETASKBAR
        // | SHFS_SHOWTASKBAR, leaves the task bar shown.
        if (state & SHFS_SHOWTASKBAR)
            s.task_bar_hidden = false;
        if (state & SHFS_HIDESIPBUTTON)
            s.input_panel_button_hidden = true;
        if (state & SHFS_SHOWSIPBUTTON)
            s.input_panel_button_hidden = false;
    }
    detail::shell_changed();
    return true;
}

bool hides_task_bar(WindowHandle window)
{
    return full_screen_state_of(window).task_bar_hidden;
}

bool hides_input_panel_button(WindowHandle window)
{
    return full_screen_state_of(window).input_panel_button_hidden;
}

} // namespace platform
