/*
 * Makes and runs the shell's OK button: a popup owned by the asking window, placed at the right
 * end of the top band and as tall as the band. Its window procedure paints it and keeps its
 * pressed state in the window's user data. When a press ends over the button, it sends the owner
 * IDOK. done_button_of finds the button by scanning top-level windows for the owner and this
 * class, so no table of buttons is kept.
 */
#include "platform/menu/done_button.h"

#include "platform/gdi/draw_text.h"
#include "platform/gdi/paint_dc.h"
#include "platform/menu/detail/shell_look.h"
#include "platform/window/detail/window_system.h"
#include "platform/window/message.h"
#include "platform/window/screen_band.h"
#include "platform/window/window.h"

namespace platform {
namespace {

// Together with the owner, this class name is how done_button_of recognises a button.
constexpr const char16_t* done_button_class = u"MarventoShellDoneButton";

// The button's own state lives in its window: user data 1 while it is held down.
LResult done_button_proc(WindowHandle button, std::uint32_t message, WParam wparam, LParam lparam)
{
    switch (message) {
    case WM_PAINT: {
        const PaintDc paint(button);
        const DcHandle dc = paint.get();
        const Rect client = get_client_rect(button);
        detail::fill_solid(
            dc, client, get_window_user_data(button) ? detail::shell_pressed : detail::shell_panel);
        detail::frame_solid(dc, client, detail::shell_border);
        // A font is made and deleted on each paint.
        const detail::ShellFont font;
        select_font(dc, font.get());
        set_bk_mode(dc, TRANSPARENT);
        set_text_color(dc, detail::shell_figure);
        Rect text = client;
        draw_text(dc, u"OK", text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    // A double click counts as a press, so a quick second tap still presses the button.
    case WM_LBUTTONDBLCLK:
        // Capture sends the release here even when the pointer has left the button.
        set_capture(button);
        set_window_user_data(button, 1);
        invalidate_rect(button, nullptr, false);
        return 0;
    case WM_LBUTTONUP: {
        // Read before clearing, so a release without a press sends nothing.
        const bool was_down = get_window_user_data(button) != 0;
        set_window_user_data(button, 0);
        if (get_capture() == button)
            release_capture();
        invalidate_rect(button, nullptr, false);
        const WindowHandle owner = get_owner(button);
        // lparam holds the point in client coordinates, so releasing outside the button cancels
        // the press.
        const bool over =
            get_client_rect(button).contains(Point{lparam_x(lparam), lparam_y(lparam)});
        if (was_down && over && is_window_visible(owner))
            send_message(owner, WM_COMMAND, IDOK, 0);
        return 0;
    }
    default:
        return default_window_proc(button, message, wparam, lparam);
    }
}

} // namespace

WindowHandle done_button_of(WindowHandle window)
{
    for (WindowHandle w : top_level_windows())
        if (get_owner(w) == window && get_class_name(w) == done_button_class)
            return w;
    return 0;
}

bool shell_done_button(WindowHandle window, int state)
{
    // Any other state fails before anything changes.
    if (!is_window(window) || (state != SHDB_SHOW && state != SHDB_HIDE))
        return false;
    const WindowHandle shown = done_button_of(window);
    // Hiding succeeds whether or not a button was shown, and tells the shell in both cases.
    if (state == SHDB_HIDE) {
        if (shown != 0)
            destroy_window(shown);
        detail::shell_changed();
        return true;
    }
    // Showing twice keeps the one button.
    if (shown != 0)
        return true;
    static const bool registered [[maybe_unused]] =
        register_class(WindowClass{done_button_class, done_button_proc});
    const int band = shell_band_height();
    const int width = detail::done_button_width();
    CreateInfo info;
    info.class_name = done_button_class;
    info.style = WS_POPUP;
    info.ex_style = WS_EX_NOACTIVATE;
    // Flush with the screen's right edge, at the top, as tall as the band.
    info.x = get_screen_size().x - width;
    info.y = 0;
    info.width = width;
    info.height = band;
    info.parent = window;
    const WindowHandle button = create_window(info);
    show_window(button, SW_SHOWNA);
    // The title band shows it only while its window is the active one.
    detail::shell_changed();
    // False when the window could not be made, though the shell has been told anyway.
    return button != 0;
}

} // namespace platform
