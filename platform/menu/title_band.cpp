#include "platform/menu/title_band.h"

#include "platform/gdi/draw_text.h"
#include "platform/gdi/paint_dc.h"
#include "platform/menu/detail/band_window.h"
#include "platform/menu/detail/shell_look.h"
#include "platform/menu/done_button.h"
#include "platform/window/detail/window_system.h"
#include "platform/window/full_screen.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <atomic>
#include <vector>

namespace platform {
namespace {

// The Smartphone's shell window of this class and title takes WM_USER with wparam 4 as "the
// title of the active window changed"; the band answers it on both editions.
constexpr const char16_t* title_band_class = u"tray";
constexpr WParam tray_title_changed = 4;
// Posted to the band when a change it follows was made on another thread.
constexpr std::uint32_t WM_BAND_REFRESH = WM_USER + 1;

// The band's window; the watcher may run on any thread, so it goes through the handle.
std::atomic<WindowHandle> band_window{0};

void watch_shell()
{
    const WindowHandle window = band_window.load();
    if (window == 0)
        return;
    if (!is_window_of_current_thread(window)) {
        post_message(window, WM_BAND_REFRESH, 0, 0);
        return;
    }
    if (auto* band = reinterpret_cast<TitleBand*>(get_window_user_data(window)))
        band->refresh();
}

bool shows(WindowHandle window)
{
    return (get_window_style(window) & WS_VISIBLE) != 0;
}

// Every OK button of the shell with the window that asked for it.
std::vector<std::pair<WindowHandle, WindowHandle>> done_buttons()
{
    std::vector<std::pair<WindowHandle, WindowHandle>> buttons;
    for (WindowHandle window : top_level_windows()) {
        const WindowHandle owner = get_owner(window);
        if (owner != 0 && done_button_of(owner) == window)
            buttons.emplace_back(window, owner);
    }
    return buttons;
}

} // namespace

TitleBand::TitleBand() : band_(ScreenEdge::top, shell_band_height())
{
    static const bool registered [[maybe_unused]] =
        register_class(WindowClass{title_band_class, procedure});
    CreateInfo info = detail::band_window_info(title_band_class, band_);
    info.title = title_band_class;
    window_ = create_window(info);
    set_window_user_data(window_, reinterpret_cast<std::intptr_t>(this));
    hidden_ = true;
    band_window.store(window_);
    detail::set_shell_watcher(detail::ShellPart::title_band, watch_shell);
    refresh();
}

TitleBand::~TitleBand()
{
    WindowHandle mine = window_;
    if (band_window.compare_exchange_strong(mine, 0))
        detail::set_shell_watcher(detail::ShellPart::title_band, nullptr);
    set_window_user_data(window_, 0);
    destroy_window(window_);
    // Without a band every OK button shows while its window exists.
    for (const auto& [button, owner] : done_buttons())
        if (!shows(button))
            show_window(button, SW_SHOWNA);
}

void TitleBand::refresh()
{
    // Showing, hiding and raising the shell's own windows calls back here.
    if (refreshing_)
        return;
    refreshing_ = true;
    follow_active_window();
    refreshing_ = false;
}

void TitleBand::follow_active_window()
{
    const WindowHandle active = get_active_window();
    const int height = shell_band_height();
    const bool hidden = height == 0 || (active != 0 && hides_task_bar(active));
    band_.set_height(hidden ? 0 : height);
    if (!hidden)
        detail::keep_in_place(window_, band_.rect());
    if (hidden != hidden_) {
        hidden_ = hidden;
        show_window(window_, hidden ? SW_HIDE : SW_SHOWNA);
    }
    const WindowHandle button = hidden || active == 0 ? 0 : done_button_of(active);
    place_done_buttons(button);
    const std::u16string title = active != 0 ? get_window_text(active) : std::u16string();
    if (title != title_ || (button != 0) != has_done_button_) {
        title_ = title;
        has_done_button_ = button != 0;
        invalidate_rect(window_, nullptr, false);
    }
    if (!hidden)
        keep_on_top(button);
}

// Only the active window's OK button shows, at the band's right end, and none while the band
// is hidden.
void TitleBand::place_done_buttons(WindowHandle shown_button)
{
    for (const auto& [button, owner] : done_buttons()) {
        const bool show = button == shown_button;
        if (show)
            keep_at_right_end(button);
        if (show != shows(button))
            show_window(button, show ? SW_SHOWNA : SW_HIDE);
    }
}

void TitleBand::keep_at_right_end(WindowHandle button)
{
    const Rect band = band_.rect();
    const int width = detail::done_button_width();
    detail::keep_in_place(button, Rect{band.right - width, band.top, band.right, band.bottom});
}

// The band lies above the program's windows, and the OK button it shows above the band.
void TitleBand::keep_on_top(WindowHandle shown_button)
{
    const std::vector<WindowHandle> order = top_level_windows();
    const bool in_place = shown_button != 0
                              ? order.size() >= 2 && order[0] == shown_button && order[1] == window_
                              : !order.empty() && order[0] == window_;
    if (in_place)
        return;
    bring_window_to_top(window_);
    if (shown_button != 0)
        bring_window_to_top(shown_button);
}

void TitleBand::paint()
{
    const PaintDc paint(window_);
    const DcHandle dc = paint.get();
    const Rect client = get_client_rect(window_);
    const int scale = detail::shell_scale();
    detail::fill_solid(dc, client, detail::shell_ground);
    detail::fill_solid(dc, Rect{0, client.bottom - 1, client.right, client.bottom},
                       detail::shell_border);
    const detail::ShellFont font;
    select_font(dc, font.get());
    set_bk_mode(dc, TRANSPARENT);
    set_text_color(dc, detail::shell_figure);
    const int right =
        client.right - 6 * scale - (has_done_button_ ? detail::done_button_width() : 0);
    Rect text{6 * scale, 0, right, client.bottom - 1};
    draw_text(dc, title_, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

LResult TitleBand::procedure(WindowHandle window, std::uint32_t message, WParam wparam,
                             LParam lparam)
{
    auto* band = reinterpret_cast<TitleBand*>(get_window_user_data(window));
    if (!band)
        return default_window_proc(window, message, wparam, lparam);
    switch (message) {
    case WM_PAINT:
        band->paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_USER:
        if (wparam == tray_title_changed)
            band->refresh();
        return 0;
    case WM_BAND_REFRESH:
        band->refresh();
        return 0;
    default:
        return default_window_proc(window, message, wparam, lparam);
    }
}

} // namespace platform
