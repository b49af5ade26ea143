/*
 * Draws a modal message box and runs its loop until a button is chosen. present_message_box builds
 * a Box on its stack, disables the owner's top-level window and creates a popup whose user data
 * points at that Box. box_proc reads the Box through the user data, painting from the rectangles
 * lay_out computed and turning taps, keys, commands and close into box.chosen. The loop ends when
 * chosen is set, the window is gone or the OwnedLoop is ended. The user data is cleared before the
 * window is destroyed, so the procedure never reaches the Box after it goes out of scope.
 */
#include "platform/window/message_box_window.h"

#include "platform/device/device_profile.h"
#include "platform/gdi/draw_text.h"
#include "platform/gdi/paint_dc.h"
#include "platform/gdi/window_dc.h"
#include "platform/menu/detail/shell_look.h"
#include "platform/menu/menu_bar.h"
#include "platform/window/message.h"
#include "platform/window/owned_loop.h"
#include "platform/window/window.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

using detail::shell_scale;

struct BoxButton {
    int id;
    const char16_t* label;
    Rect rect; // client coordinates
};

struct Box {
    MessageBoxRequest request;
    detail::ShellFont font;
    std::vector<BoxButton> buttons;
    Rect caption_band;
    Rect text_rect;
    // -1 means no stylus is down on a button; the painter shows the button with this index as
    // pressed.
    int pressed = -1; // index of the button the stylus went down on
    // 0 means no answer yet; every button id is 1 or more, so a chosen button never reads as 0.
    int chosen = 0;
};

// The order matters: Enter takes the first button and the first two become the Smartphone soft
// keys. Every case, including unknown button codes, gives at least one button, so front() and
// back() are used without checks.
std::vector<BoxButton> buttons_of(std::uint32_t flags)
{
    switch (flags & message_box_buttons_mask) {
    case message_box_ok_cancel:
        return {{message_box_id_ok, u"OK", {}}, {message_box_id_cancel, u"Cancel", {}}};
    case message_box_abort_retry_ignore:
        return {{message_box_id_abort, u"Abort", {}},
                {message_box_id_retry, u"Retry", {}},
                {message_box_id_ignore, u"Ignore", {}}};
    case message_box_yes_no_cancel:
        return {{message_box_id_yes, u"Yes", {}},
                {message_box_id_no, u"No", {}},
                {message_box_id_cancel, u"Cancel", {}}};
    case message_box_yes_no:
        return {{message_box_id_yes, u"Yes", {}}, {message_box_id_no, u"No", {}}};
    case message_box_retry_cancel:
        return {{message_box_id_retry, u"Retry", {}}, {message_box_id_cancel, u"Cancel", {}}};
    default:
        return {{message_box_id_ok, u"OK", {}}};
    }
}

// What Escape chooses: Cancel, else No, else the last button.
int escape_answer(const Box& box)
{
    for (int wanted : {int(message_box_id_cancel), int(message_box_id_no)})
        for (const BoxButton& b : box.buttons)
            if (b.id == wanted)
                return wanted;
    // With neither Cancel nor No, e.g. Abort/Retry/Ignore, Escape chooses Ignore.
    return box.buttons.back().id;
}

// Lays the box out for its text; returns its size.
Point lay_out(Box& box)
{
    const int scale = shell_scale();
    const int line = font_metrics(box.font.get()).height;
    const int padding = 6 * scale;
    const Point screen = get_screen_size();
    // 200 scaled pixels, narrowed to leave 16 scaled pixels of screen; at scale 1 a 240-wide
    // screen gives 200, a 176-wide one 160.
    const int width = std::max(1, std::min(screen.x - 16 * scale, 200 * scale));
    box.caption_band = Rect{0, 0, width, line + 2 * padding};
    // The text rectangle starts with no height; the DT_CALCRECT pass on a screen DC with the box
    // font grows it to the wrapped text, and the right edge is then set back to the full text
    // width.
    Rect text{padding, box.caption_band.bottom + padding, width - padding,
              box.caption_band.bottom + padding};
    {
        WindowDc screen_dc(0);
        const FontHandle old = select_font(screen_dc.get(), box.font.get());
        draw_text(screen_dc.get(), box.request.text, text,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        select_font(screen_dc.get(), old);
    }
    text.right = width - padding;
    box.text_rect = text;
    const int button_height = line + 2 * padding;
    const int count = static_cast<int>(box.buttons.size());
    // Equal widths with padding around each; at width 200, padding 6 and three buttons: (200 - 24)
    // / 3 = 58, lefts 6, 70, 134, the last ending at 192.
    const int button_width = (width - padding * (count + 1)) / count;
    const int top = text.bottom + padding;
    for (int i = 0; i < count; ++i) {
        const int left = padding + i * (button_width + padding);
        box.buttons[i].rect = Rect{left, top, left + button_width, top + button_height};
    }
    return Point{width, top + button_height + padding};
}

void paint_box(WindowHandle window, const Box& box)
{
    PaintDc dc(window);
    if (!dc)
        return;
    const Rect client = get_client_rect(window);
    // The whole client area is painted here, which is why WM_ERASEBKGND reports the background as
    // done.
    detail::fill_solid(dc.get(), client, detail::shell_panel);
    detail::frame_solid(dc.get(), client, detail::shell_border);
    detail::fill_solid(dc.get(), box.caption_band, detail::shell_ground);
    const FontHandle old = select_font(dc.get(), box.font.get());
    set_bk_mode(dc.get(), TRANSPARENT);
    set_text_color(dc.get(), detail::shell_figure);
    Rect caption = box.caption_band;
    caption.left += 6 * shell_scale();
    draw_text(dc.get(), box.request.caption, caption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    Rect text = box.text_rect;
    draw_text(dc.get(), box.request.text, text, DT_WORDBREAK | DT_NOPREFIX);
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        const BoxButton& b = box.buttons[i];
        detail::fill_solid(dc.get(), b.rect,
                           static_cast<int>(i) == box.pressed ? detail::shell_pressed
                                                              : detail::shell_selected);
        detail::frame_solid(dc.get(), b.rect, detail::shell_border);
        Rect label = b.rect;
        draw_text(dc.get(), b.label, label, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    select_font(dc.get(), old);
}

// On the Smartphone the box's first two buttons are its soft keys, in the bottom band while it
// is active: each sends the box its button's id as a command.
void give_soft_keys(WindowHandle window, const Box& box)
{
    if (!device_profile().is_smartphone())
        return;
    MenuBarInfo info;
    info.parent = window;
    info.resource_id = shell_soft_key_resource;
    info.module = shell_soft_key_module;
    const WindowHandle bar = create_menu_bar(info);
    const int keys[] = {soft_key_left_command, soft_key_right_command};
    // Both soft keys are always set; a key with no button gets empty text, no command and no
    // enabled state.
    for (std::size_t i = 0; i < 2; ++i) {
        ToolbarButtonInfo key{TBIF_TEXT | TBIF_STATE, 0, 0, u""};
        if (i < box.buttons.size())
            key = {TBIF_TEXT | TBIF_STATE | TBIF_COMMAND, box.buttons[i].id, TBSTATE_ENABLED,
                   box.buttons[i].label};
        set_menu_bar_button(bar, keys[i], key);
    }
}

bool has_button(const Box& box, int id)
{
    return std::any_of(box.buttons.begin(), box.buttons.end(),
                       [id](const BoxButton& b) { return b.id == id; });
}

int button_at(const Box& box, Point point)
{
    for (std::size_t i = 0; i < box.buttons.size(); ++i)
        if (box.buttons[i].rect.contains(point))
            return static_cast<int>(i);
    return -1;
}

LResult box_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    Box* box = reinterpret_cast<Box*>(get_window_user_data(window));
    // Messages that come before the user data is set (during creation) or after it is cleared go
    // to default handling.
    if (!box)
        return default_window_proc(window, message, wparam, lparam);
    const Point at{lparam_x(lparam), lparam_y(lparam)};
    switch (message) {
    case WM_PAINT:
        paint_box(window, *box);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A down outside every button gives -1. Capture keeps the up coming here even when the
        // stylus leaves the box.
        box->pressed = button_at(*box, at);
        set_capture(window);
        invalidate_rect(window, nullptr, false);
        return 0;
    case WM_LBUTTONUP: {
        const int pressed = std::exchange(box->pressed, -1);
        release_capture();
        // Only an up on the same button the down hit chooses it; sliding off cancels.
        if (pressed >= 0 && pressed == button_at(*box, at))
            box->chosen = box->buttons[pressed].id;
        invalidate_rect(window, nullptr, false);
        return 0;
    }
    case WM_KEYDOWN:
        // Enter answers with the first button, Escape as escape_answer decides.
        if (wparam == 13)
            box->chosen = box->buttons.front().id;
        else if (wparam == 27)
            box->chosen = escape_answer(*box);
        return 0;
    case WM_COMMAND:
        // The command id is the low word of wparam; soft keys send button ids, and ids of no
        // button are ignored.
        if (has_button(*box, static_cast<int>(wparam & 0xFFFF)))
            box->chosen = static_cast<int>(wparam & 0xFFFF);
        return 0;
    case WM_CLOSE:
        // The window is not destroyed here: the answer ends the loop, which destroys the window
        // itself.
        box->chosen = escape_answer(*box);
        return 0;
    default:
        return default_window_proc(window, message, wparam, lparam);
    }
}

WindowHandle create_box_window(Box& box)
{
    register_class(WindowClass{message_box_class, box_proc});
    const Point size = lay_out(box);
    const Rect work = get_work_area();
    CreateInfo info;
    info.class_name = message_box_class;
    info.title = box.request.caption;
    info.style = WS_POPUP;
    // Centred in the work area; a box larger than it is pinned to the area's top-left.
    info.x = work.left + std::max(0, (work.width() - size.x) / 2);
    info.y = work.top + std::max(0, (work.height() - size.y) / 2);
    info.width = size.x;
    info.height = size.y;
    info.parent = box.request.owner != 0 ? get_top_level(WindowHandle(box.request.owner)) : 0;
    const WindowHandle window = create_window(info);
    // Set after creation, so messages sent during create_window take default handling.
    set_window_user_data(window, reinterpret_cast<std::intptr_t>(&box));
    show_window(window, SW_SHOW);
    set_focus(window);
    give_soft_keys(window, box);
    return window;
}

} // namespace

int present_message_box(const MessageBoxRequest& request)
{
    Box box;
    box.request = request;
    box.buttons = buttons_of(request.flags);
    const WindowHandle owner = request.owner != 0 ? get_top_level(WindowHandle(request.owner)) : 0;
    // Only an owner enabled now is disabled and enabled again afterwards; one already disabled,
    // e.g. by an outer box, stays so.
    const bool disabled_owner = owner != 0 && is_window_enabled(owner);
    if (disabled_owner)
        enable_window(owner, false);
    const WindowHandle window = create_box_window(box);
    // Runs for the request's own window: closing it or any window above it ends this loop.
    const OwnedLoop open(WindowHandle(request.owner));
    while (box.chosen == 0 && is_window(window) && !open.ended()) {
        Message msg;
        // WM_QUIT is posted again for the enclosing loop; chosen stays 0, so the default button is
        // answered.
        if (get_message(msg) == 0) {
            post_quit_message(static_cast<int>(msg.wparam));
            break;
        }
        translate_message(msg);
        dispatch_message(msg);
    }
    if (disabled_owner)
        enable_window(owner, true);
    // Cleared before destroying so messages of the destruction no longer reach the Box.
    set_window_user_data(window, 0);
    destroy_window(window);
    if (owner != 0)
        set_foreground_window(owner);
    // An ended loop answers 0 even when a button was chosen in the same pass.
    if (open.ended())
        return 0;
    return box.chosen != 0 ? box.chosen : default_message_box_button(request.flags);
}

} // namespace platform
