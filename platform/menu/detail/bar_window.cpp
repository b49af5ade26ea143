/*
 * Creates and runs the menu bar window of one owner window along the bottom of the screen. The bar
 * object belongs to its window: the pointer is kept as the window's user data, found again by
 * procedure and of, and deleted on WM_DESTROY. Pointer presses and the two soft-key hot keys (F1,
 * F2) go through press, release, fire and act, which sends WM_COMMAND to the owner or opens the
 * button's drop-down menu. The shell watcher calls follow_bars, and each bar then takes its place
 * again and is cloaked unless its owner is active.
 */
#include "platform/menu/detail/bar_window.h"

#include "platform/gdi/draw_text.h"
#include "platform/gdi/paint_dc.h"
#include "platform/menu/detail/band_window.h"
#include "platform/menu/popup_menu.h"
#include "platform/window/detail/window_system.h"
#include "platform/window/hot_key.h"
#include "platform/window/message.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"

#include <algorithm>
#include <utility>

namespace platform::detail {
namespace {

// The one class name is used to register bars and to recognise them in of and follow_bars.
constexpr const char16_t* bar_class = u"MarventoShellMenuBar";
// Posted to a bar when the active window changed on another thread.
constexpr std::uint32_t WM_BAR_FOLLOW = WM_USER + 1;
// Hot key ids of the bar's own soft keys, and of the Back key it takes for its owner.
constexpr int hot_key_first_soft_key = 1;
constexpr int hot_key_back = 0x1B;

// Per thread, so actions running on different threads do not see each other's button; fire saves
// and restores it, so a nested action leaves the outer one in place.
thread_local BarWindow::Button acting_button;

std::u16string caption_of(const ToolbarButton& button)
{
    std::u16string caption = button.text;
    // The '&' marks are dropped so they neither show nor count in the width of a row button.
    std::erase(caption, u'&');
    return caption;
}

bool drops_down(const ToolbarButton& button)
{
    // A button drops down only when its style asks for it and it has a menu; otherwise it sends
    // its command.
    return (button.style & (TBSTYLE_DROPDOWN | BTNS_WHOLEDROPDOWN)) &&
           button.menu != MenuHandle::none;
}

// Every bar of the program looks at the active window again, each on its own thread.
void follow_bars()
{
    // A bar of another thread is only posted WM_BAR_FOLLOW, so that follow_shell runs on the
    // thread that owns its window.
    for (WindowHandle window : top_level_windows()) {
        if (get_class_name(window) != bar_class)
            continue;
        if (!is_window_of_current_thread(window))
            post_message(window, WM_BAR_FOLLOW, 0, 0);
        else if (BarWindow* bar = BarWindow::of(window))
            bar->follow_shell();
    }
}

} // namespace

BarWindow::BarWindow(WindowHandle owner, Layout layout, std::vector<ToolbarButton> buttons)
    : owner_(owner), layout_(layout), buttons_(std::move(buttons)),
      band_(ScreenEdge::bottom, menu_bar_height())
{
    // Function-local statics: the class is registered and the watcher set once per process, at the
    // first bar.
    static const bool registered [[maybe_unused]] =
        register_class(WindowClass{bar_class, procedure});
    static const bool watching [[maybe_unused]] =
        (set_shell_watcher(ShellPart::menu_bars, follow_bars), true);
    CreateInfo info = band_window_info(bar_class, band_);
    info.parent = owner;
    window_ = create_window(info);
    // Until the pointer is stored, procedure finds no bar and hands messages to
    // default_window_proc.
    set_window_user_data(window_, reinterpret_cast<std::intptr_t>(this));
    // Place and cloak are settled before the bar is shown; SW_SHOWNA shows it without activating
    // it.
    follow_shell();
    show_window(window_, SW_SHOWNA);
    update_window(window_);
}

BarWindow::~BarWindow()
{
    // Runs from procedure on WM_DESTROY; the bar owns its buttons' menus and destroys them here.
    take_soft_keys(false);
    unregister_hot_key(owner_, hot_key_back);
    for (const ToolbarButton& button : buttons_)
        destroy_menu(button.menu);
}

BarWindow* BarWindow::of(WindowHandle window)
{
    // The class is checked first, so the user data of another window is never taken for a bar.
    if (get_class_name(window) != bar_class)
        return nullptr;
    return reinterpret_cast<BarWindow*>(get_window_user_data(window));
}

BarWindow::Button BarWindow::soft_key_of(WindowHandle window, WParam hot_key_id)
{
    const BarWindow* bar = of(window);
    // Hot key ids 1 and 2 give indexes 0 and 1; a row bar has no soft keys.
    const int index = static_cast<int>(hot_key_id) - hot_key_first_soft_key;
    if (!bar || bar->layout_ == Layout::row || index < 0 || index > 1)
        return Button{};
    return Button{window, index};
}

BarWindow::Button BarWindow::acting()
{
    return acting_button;
}

bool BarWindow::acts_at(Point screen, MenuHandle menu)
{
    const WindowHandle window = window_from_point(screen);
    const BarWindow* bar = of(window);
    if (!bar)
        return false;
    const int index = bar->button_at(screen_to_client(window, screen));
    // A press on the button whose drop-down is open gives false: it only closes that menu.
    return index >= 0 && bar->buttons_[static_cast<std::size_t>(index)].menu != menu;
}

void BarWindow::changed()
{
    // Indexes may now name other buttons, so a pending press is dropped.
    pressed_ = -1;
    invalidate_rect(window_, nullptr, false);
    update_window(window_);
}

void BarWindow::follow_shell()
{
    take_place();
    follow_active_window();
}

// Along the bottom of the screen, full width and as high as the shell's bars at that width; a
// bar its program hid (its show state, which the cloak leaves alone) keeps its place but not the
// band's room.
void BarWindow::take_place()
{
    const int height = menu_bar_height();
    // A visible bar claims the full band height, a hidden one 0, while its window keeps its place.
    band_.set_height((get_window_style(window_) & WS_VISIBLE) != 0 ? height : 0);
    const Point screen = get_screen_size();
    // With a 240x320 screen and height 26 the bar lies at Rect{0, 294, 240, 320}.
    keep_in_place(window_, Rect{0, screen.y - height, screen.x, screen.y});
}

void BarWindow::follow_active_window()
{
    const bool active = get_active_window() == owner_;
    take_soft_keys(active);
    // The press and the capture are dropped only when the bar was cloaked, so a half-done press
    // cannot fire later.
    if (!cloak_window(window_, !active) || active)
        return;
    pressed_ = -1;
    if (get_capture() == window_)
        release_capture();
}

void BarWindow::take_soft_keys(bool take)
{
    // soft_keys_taken_ makes repeated calls with the same value do nothing.
    if (layout_ == Layout::row || take == soft_keys_taken_)
        return;
    soft_keys_taken_ = take;
    for (int key = 0; key < 2; ++key)
        if (take)
            register_hot_key(window_, hot_key_first_soft_key + key, MOD_KEYUP, VK_F1 + key);
        else
            unregister_hot_key(window_, hot_key_first_soft_key + key);
}

bool BarWindow::override_back(unsigned how)
{
    unregister_hot_key(owner_, hot_key_back);
    // SHMBOF_NOTIFY may sit in either half of how; in neither the Back key stays unregistered and
    // the call still succeeds. In the high half the hot key is registered with MOD_KEYUP.
    if (!((how | how >> 16) & SHMBOF_NOTIFY))
        return true;
    const unsigned on_release = (how >> 16) & SHMBOF_NOTIFY ? MOD_KEYUP : 0;
    return register_hot_key(owner_, hot_key_back, on_release, VK_ESCAPE);
}

LResult BarWindow::procedure(WindowHandle window, std::uint32_t message, WParam wparam,
                             LParam lparam)
{
    BarWindow* bar = reinterpret_cast<BarWindow*>(get_window_user_data(window));
    if (!bar)
        return default_window_proc(window, message, wparam, lparam);
    // The user data is cleared before the delete, so later messages go to default_window_proc.
    if (message == WM_DESTROY) {
        set_window_user_data(window, 0);
        delete bar;
        return 0;
    }
    return bar->handle(message, wparam, lparam);
}

LResult BarWindow::handle(std::uint32_t message, WParam wparam, LParam lparam)
{
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        // paint fills the whole client area, so no erasing is needed.
        return 1;
    case WM_SHOWWINDOW:
        // A bar its program hid gives the band's room back; a cloaked one keeps it.
        band_.set_height(wparam ? menu_bar_height() : 0);
        return 0;
    case WM_BAR_FOLLOW:
        follow_shell();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The capture makes the button-up arrive even outside the bar; it fires only when it lands
        // on the pressed button.
        set_capture(window_);
        press(button_at(Point{lparam_x(lparam), lparam_y(lparam)}));
        return 0;
    case WM_LBUTTONUP: {
        const int over = button_at(Point{lparam_x(lparam), lparam_y(lparam)});
        if (get_capture() == window_)
            release_capture();
        release(over == pressed_ ? over : -1);
        return 0;
    }
    case WM_HOTKEY: {
        // The same mapping as soft_key_of; press checks the index.
        const int index = static_cast<int>(wparam) - hot_key_first_soft_key;
        if (lparam & MOD_KEYUP)
            release(index == pressed_ ? index : -1);
        else
            press(index);
        return 0;
    }
    default:
        return default_window_proc(window_, message, wparam, lparam);
    }
}

std::vector<Rect> BarWindow::places() const
{
    const Rect client = get_client_rect(window_);
    std::vector<Rect> rects(buttons_.size());
    if (layout_ != Layout::row) {
        // A 240-wide bar gives halves 0..120 and 120..240; top 1 leaves row 0 to the border line,
        // and buttons past the second keep an empty rect.
        const int half = client.width() / 2;
        for (std::size_t i = 0; i < rects.size() && i < 2; ++i)
            rects[i] = i == 0 ? Rect{0, 1, half, client.bottom}
                              : Rect{client.right - half, 1, client.right, client.bottom};
        return rects;
    }
    const int scale = shell_scale();
    int x = 0;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].state & TBSTATE_HIDDEN)
            continue;
        const int text = text_advance(font_.get(), caption_of(buttons_[i]));
        // At scale 1 a caption 50 wide gives 66, one 10 wide gives 36; a button is clipped at the
        // right edge, and a hidden one takes no room.
        const int width = std::max(36 * scale, text + 16 * scale);
        rects[i] = Rect{x, 1, std::min(x + width, client.right), client.bottom};
        x = rects[i].right;
    }
    return rects;
}

int BarWindow::button_at(Point client) const
{
    const std::vector<Rect> rects = places();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(client))
            return static_cast<int>(i);
    return -1;
}

void BarWindow::press(int index)
{
    const bool usable = index >= 0 && index < static_cast<int>(buttons_.size()) &&
                        (buttons_[index].state & TBSTATE_ENABLED) &&
                        !(buttons_[index].state & TBSTATE_HIDDEN);
    // An unusable press still redraws, clearing any earlier pressed look.
    pressed_ = usable ? index : -1;
    invalidate_rect(window_, nullptr, false);
    update_window(window_);
}

void BarWindow::release(int index)
{
    const int was = pressed_;
    // The press is cleared and drawn before firing, so the bar looks released while a command or
    // menu runs.
    pressed_ = -1;
    invalidate_rect(window_, nullptr, false);
    update_window(window_);
    if (index >= 0 && index == was)
        fire(index);
}

void BarWindow::fire(int index)
{
    const Button outer = std::exchange(acting_button, Button{window_, index});
    act(index);
    acting_button = outer;
}

void BarWindow::act(int index)
{
    // The button and window handle are copied because the owner's handling may change buttons_ or
    // destroy the bar and this object.
    const ToolbarButton button = buttons_[index];
    const WindowHandle bar = window_;
    if (!drops_down(button)) {
        send_message(owner_, WM_COMMAND, static_cast<WParam>(button.command & 0xFFFF),
                     static_cast<LParam>(bar));
        return;
    }
    // The owner gets WM_INITMENUPOPUP to fill the menu before it is shown.
    send_message(owner_, WM_INITMENUPOPUP, static_cast<WParam>(button.menu),
                 static_cast<LParam>(button.command & 0xFFFF));
    // The owner may have closed itself, and the bar with it, while it filled the menu.
    if (!is_window(bar))
        return;
    // Places are taken again after the owner ran.
    const Rect place = places()[index];
    const Point left_top = client_to_screen(bar, Point{place.left, 0});
    // TPM_BOTTOMALIGN at the bar's top opens the menu upward; the right soft button aligns it to
    // its right edge.
    const bool right_half = layout_ != Layout::row && index == 1;
    const Point at = right_half ? client_to_screen(bar, Point{place.right, 0}) : left_top;
    track_popup_menu(button.menu, (right_half ? TPM_RIGHTALIGN : TPM_LEFTALIGN) | TPM_BOTTOMALIGN,
                     at.x, at.y, owner_);
}

void BarWindow::paint()
{
    const PaintDc paint(window_);
    const DcHandle dc = paint.get();
    const Rect client = get_client_rect(window_);
    fill_solid(dc, client, shell_panel);
    // The one-pixel border line at row 0, which places leaves free.
    fill_solid(dc, Rect{0, 0, client.right, 1}, shell_border);
    select_font(dc, font_.get());
    set_bk_mode(dc, TRANSPARENT);
    const std::vector<Rect> rects = places();
    const int scale = shell_scale();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const ToolbarButton& button = buttons_[i];
        // Buttons past the second in a soft layout have empty rects and are not drawn.
        if ((button.state & TBSTATE_HIDDEN) || rects[i].empty())
            continue;
        if (static_cast<int>(i) == pressed_)
            fill_solid(dc, rects[i], shell_pressed);
        set_text_color(dc, button.state & TBSTATE_ENABLED ? shell_figure : shell_disabled);
        // The caption is inset 8 pixels per scale step from each side.
        Rect text{rects[i].left + 8 * scale, rects[i].top, rects[i].right - 8 * scale,
                  rects[i].bottom};
        unsigned align = DT_CENTER;
        if (layout_ == Layout::soft_keys)
            align = i == 0 ? DT_LEFT : DT_RIGHT;
        draw_text(dc, caption_of(button), text, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // Each row button but the last gets a separator line at its right edge.
        if (layout_ == Layout::row && i + 1 < buttons_.size())
            fill_solid(dc,
                       Rect{rects[i].right - 1, rects[i].top + 4 * scale, rects[i].right,
                            rects[i].bottom - 4 * scale},
                       shell_border);
    }
}

} // namespace platform::detail
