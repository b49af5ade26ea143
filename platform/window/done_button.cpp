/*
 * Keeps, per window, whether it asked for the shell's OK button, in a set guarded by its own
 * mutex, and turns a tap on that button into a posted WM_COMMAND with IDOK. Entries of destroyed
 * windows stay in the set until shows_done_button finds them.
 */
#include "platform/window/done_button.h"

#include "platform/window/message.h"
#include "platform/window/window.h"

#include <mutex>
#include <set>

namespace platform {

namespace {

std::mutex state_mutex;

// Windows that show the button; entries of destroyed windows are dropped when next looked at.
std::set<WindowHandle>& showing()
{
    static std::set<WindowHandle> windows;
    return windows;
}

} // namespace

bool sh_done_button(WindowHandle window, std::uint32_t state)
{
    if (!is_window(window) || (state != SHDB_SHOW && state != SHDB_HIDE))
        return false;
    std::lock_guard<std::mutex> hold(state_mutex);
    if (state == SHDB_SHOW)
        showing().insert(window);
    else
        showing().erase(window);
    return true;
}

bool shows_done_button(WindowHandle window)
{
    // The window is checked before state_mutex is taken; a dead window's entry is dropped here and
    // the answer is false.
    const bool alive = is_window(window);
    std::lock_guard<std::mutex> hold(state_mutex);
    if (!alive) {
        showing().erase(window);
        return false;
    }
    return showing().contains(window);
}

bool tap_done_button(WindowHandle window)
{
    if (!shows_done_button(window))
        return false;
    // Posted, not sent, so the tap returns before the window handles the command.
    return post_message(window, WM_COMMAND, IDOK, 0);
}

} // namespace platform
