/*
 * Three helpers for the Back key: a test of whether the focus edit holds text, a translation of
 * the Back hot key into Backspace messages posted to the focus window, and an activation of
 * another top-level window.
 */
#include "platform/menu/back_key.h"

#include "platform/window/hot_key.h"
#include "platform/window/message.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"

namespace platform {

bool focus_takes_back()
{
    const WindowHandle focus = get_focus();
    if (focus == 0)
        return false;
    const std::u16string name = get_class_name(focus);
    return (name == u"EDIT" || name == u"CAPEDIT") && !get_window_text(focus).empty();
}

bool send_back_to_focus_window(std::uint32_t message, WParam, LParam lparam)
{
    const WindowHandle focus = get_focus();
    // The virtual key is in the high word of lparam; MOD_KEYUP is tested on the whole value.
    const std::uint32_t key = static_cast<std::uint32_t>(lparam) >> 16;
    if (message != WM_HOTKEY || key != VK_ESCAPE || focus == 0)
        return false;
    if (lparam & MOD_KEYUP)
        return post_message(focus, WM_KEYUP, VK_BACK, static_cast<LParam>(0xC0000001u));
    // WM_CHAR is posted only when WM_KEYDOWN could be posted.
    return post_message(focus, WM_KEYDOWN, VK_BACK, 1) && post_message(focus, WM_CHAR, 8, 1);
}

bool navigate_back()
{
    const WindowHandle leaving = get_active_window();
    for (WindowHandle window : top_level_windows()) {
        // Windows the leaving window owns are skipped too, so its own dialogs never take the
        // activation.
        if (window == leaving || get_owner(window) == leaving || !is_window_visible(window) ||
            !is_window_enabled(window) || (get_window_ex_style(window) & WS_EX_NOACTIVATE) ||
            (get_window_style(window) & WS_DISABLED))
            continue;
        // The leaving window is lowered only once a candidate was found, so with none it stays as
        // it is.
        if (leaving != 0)
            send_window_to_bottom(leaving);
        set_active_window(window);
        // Success is read back, since the activation may not take.
        return get_active_window() == window;
    }
    return false;
}

} // namespace platform
