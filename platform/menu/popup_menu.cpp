#include "platform/menu/popup_menu.h"

#include "platform/menu/detail/bar_window.h"
#include "platform/menu/detail/menu_window.h"
#include "platform/window/detail/window_system.h"
#include "platform/window/hot_key.h"
#include "platform/window/input.h"
#include "platform/window/input_method.h"
#include "platform/window/message.h"
#include "platform/window/owned_loop.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex hook_mutex;
PopupMenuAnswer& hook()
{
    static PopupMenuAnswer h;
    return h;
}

PopupMenuAnswer current_hook()
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    return hook();
}

thread_local bool menu_open = false;
class MenuLoop;
thread_local MenuLoop* open_loop = nullptr;

bool is_key_message(std::uint32_t m)
{
    return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

bool is_pointer_message(std::uint32_t m)
{
    return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
}

// A press of the pointer, or what followed it, in screen coordinates.
struct PointerInput {
    PointerAction action;
    Point screen;
    std::uint32_t time; // when it was given
};

PointerAction action_of(std::uint32_t message)
{
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        return PointerAction::down;
    return message == WM_LBUTTONUP ? PointerAction::up : PointerAction::move;
}

// The open levels of one tracked menu, outermost first, and what was chosen.
class MenuLoop {
public:
    MenuLoop(MenuHandle menu, unsigned flags, Point at, WindowHandle owner)
        : owner_(owner), open_(owner), opened_by_(detail::BarWindow::acting()),
          active_(get_active_window())
    {
        static const bool watching [[maybe_unused]] =
            (detail::set_shell_watcher(detail::ShellPart::menus, follow_shell), true);
        open_loop = this;
        levels_.push_back(std::make_unique<detail::MenuWindow>(menu, at, flags));
        set_capture(levels_.front()->window());
        // Opened by a key, the menu has its first entry that can be chosen ready for the action
        // key; opened by a tap, it leaves the choice to the stylus.
        if (last_input_was_key())
            levels_.front()->highlight(levels_.front()->first_choosable());
    }
    ~MenuLoop()
    {
        open_loop = nullptr;
        if (get_capture() == levels_.front()->window())
            release_capture();
    }

    // A press on a menu bar that dismissed the menu, with the pointer input that followed it
    // before the menu ended: once the menu is gone it goes to the bar, so that its button acts.
    const std::vector<PointerInput>& handed_on() const { return handed_on_; }

    // Runs until the menu ends; the command chosen, 0 for none.
    std::uintptr_t run()
    {
        Message msg;
        while (!done_) {
            if (!is_window(owner_) || open_.ended())
                return 0;
            if (get_message(msg) == 0) {
                post_quit_message(static_cast<int>(msg.wparam));
                return 0;
            }
            if (is_key_message(msg.message) || msg.message == WM_IME_COMPOSITION)
                key(msg);
            else if (is_pointer_message(msg.message))
                pointer(msg);
            else if (msg.message == WM_HOTKEY)
                hot_key(msg);
            else
                dispatch_message(msg);
            follow_active_window();
        }
        return chosen_;
    }

private:
    detail::MenuWindow& innermost() { return *levels_.back(); }

    void finish(std::uintptr_t command)
    {
        chosen_ = command;
        done_ = true;
    }

    // Ends the menu with nothing chosen, gone from the screen at once although its loop may
    // only return later (a form opened over it runs its own loop first).
    void dismiss()
    {
        finish(0);
        for (const auto& level : levels_)
            show_window(level->window(), SW_HIDE);
    }

    // A window activated over the menu (a form or box opened meanwhile) hides it from the user,
    // who could no longer see what a key would choose.
    void follow_active_window()
    {
        if (!done_ && get_active_window() != active_)
            dismiss();
    }

    static void follow_shell()
    {
        if (open_loop)
            open_loop->follow_active_window();
    }

    // The Smartphone's Back key and soft keys, which the shell takes before the program: Back
    // is the menu's Escape; a soft key closes every level, and only a key other than the one
    // that opened the menu then goes on to act, once the menu is gone.
    void hot_key(const Message& msg)
    {
        const bool release = (msg.lparam & MOD_KEYUP) != 0;
        if ((static_cast<std::uint32_t>(msg.lparam) >> 16) == VK_ESCAPE) {
            if (!release)
                back();
            return;
        }
        const detail::BarWindow::Button soft_key =
            detail::BarWindow::soft_key_of(msg.window, msg.wparam);
        if (soft_key.index < 0 || release) {
            dispatch_message(msg);
            return;
        }
        dismiss();
        if (soft_key != opened_by_)
            dispatch_message(msg);
    }

    void back()
    {
        if (levels_.size() > 1)
            levels_.pop_back();
        else
            finish(0);
    }

    void open_sub_menu(int index)
    {
        const MenuHandle sub = innermost().entry(index).sub_menu;
        send_message(owner_, WM_INITMENUPOPUP, static_cast<WParam>(sub), index);
        if (get_menu_item_count(sub) <= 0)
            return;
        levels_.push_back(std::make_unique<detail::MenuWindow>(sub, innermost(), index));
    }

    void close_levels_after(std::size_t level)
    {
        while (levels_.size() > level + 1)
            levels_.pop_back();
    }

    // Chooses or opens the highlighted entry of the innermost level.
    void take(int index)
    {
        const MenuEntry& entry = innermost().entry(index);
        if (entry.sub_menu != MenuHandle::none) {
            open_sub_menu(index);
            if (levels_.back()->count() > 0)
                levels_.back()->highlight(levels_.back()->next_selectable(-1, 1));
        } else if (entry.choosable()) {
            finish(entry.id);
        }
    }

    // Key input, the input method's committed text among it, is the menu's: none of it reaches
    // the window under the menu.
    void key(const Message& msg)
    {
        if (msg.message == WM_IME_COMPOSITION && (msg.lparam & GCS_RESULTSTR))
            detail::drop_composition_result(msg.window);
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
            return;
        detail::MenuWindow& level = innermost();
        const int at = level.highlighted();
        switch (msg.wparam) {
        case VK_UP:
            level.highlight(level.next_selectable(at < 0 ? 0 : at, -1));
            break;
        case VK_DOWN:
            level.highlight(level.next_selectable(at, 1));
            break;
        case VK_RIGHT:
            if (at >= 0 && level.entry(at).sub_menu != MenuHandle::none)
                take(at);
            break;
        case VK_RETURN:
            if (at >= 0)
                take(at);
            break;
        case VK_LEFT:
            if (levels_.size() > 1)
                levels_.pop_back();
            break;
        case VK_ESCAPE:
            back();
            break;
        default:
            break;
        }
    }

    // The level and entry under a screen point; level -1 when outside every level.
    std::pair<int, int> hit(Point screen) const
    {
        for (int level = static_cast<int>(levels_.size()) - 1; level >= 0; --level)
            if (levels_[level]->rect().contains(screen))
                return {level, levels_[level]->entry_at(screen)};
        return {-1, -1};
    }

    void pointer(const Message& msg)
    {
        const Point screen =
            client_to_screen(msg.window, Point{lparam_x(msg.lparam), lparam_y(msg.lparam)});
        const auto [level, index] = hit(screen);
        const bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK;
        if (level < 0) {
            if (down && detail::BarWindow::acts_at(screen, levels_.front()->menu()))
                hand_on(screen, msg.time);
            if (down)
                finish(0);
            return;
        }
        if (msg.message == WM_MOUSEMOVE && !(msg.wparam & MK_LBUTTON))
            return;
        if (down || msg.message == WM_MOUSEMOVE) {
            levels_[level]->highlight(index);
            return;
        }
        if (msg.message != WM_LBUTTONUP || index < 0)
            return;
        const bool opened_here =
            static_cast<std::size_t>(level) + 1 < levels_.size() &&
            levels_[level + 1]->menu() == levels_[level]->entry(index).sub_menu;
        close_levels_after(level);
        levels_[level]->highlight(index);
        if (!opened_here)
            take(index);
    }

    // Takes the press and the pointer input queued after it for the menu, which has the capture,
    // while its window still places their points.
    void hand_on(Point screen, std::uint32_t time)
    {
        handed_on_.push_back(PointerInput{PointerAction::down, screen, time});
        const WindowHandle capture = levels_.front()->window();
        Message queued;
        while (peek_message(queued, capture, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
            handed_on_.push_back(PointerInput{
                action_of(queued.message),
                client_to_screen(capture, Point{lparam_x(queued.lparam), lparam_y(queued.lparam)}),
                queued.time});
    }

    WindowHandle owner_;
    OwnedLoop open_;
    detail::BarWindow::Button opened_by_;
    WindowHandle active_;
    std::vector<std::unique_ptr<detail::MenuWindow>> levels_;
    std::vector<PointerInput> handed_on_;
    std::uintptr_t chosen_ = 0;
    bool done_ = false;
};

std::uintptr_t answer(MenuHandle menu, unsigned flags, Point at, WindowHandle owner)
{
    if (const PopupMenuAnswer h = current_hook())
        return h(PopupMenuRequest{menu, flags, at, owner});
    std::vector<PointerInput> handed_on;
    std::uintptr_t chosen = 0;
    {
        MenuLoop loop(menu, flags, at, owner);
        chosen = loop.run();
        handed_on = loop.handed_on();
    }
    for (const PointerInput& input : handed_on)
        inject_pointer(input.action, input.screen, input.time);
    return chosen;
}

} // namespace

std::uintptr_t track_popup_menu(MenuHandle menu, unsigned flags, int x, int y, WindowHandle owner)
{
    if (menu_open || !is_menu(menu) || !is_window(owner))
        return 0;
    send_message(owner, WM_INITMENUPOPUP, static_cast<WParam>(menu), 0);
    if (get_menu_item_count(menu) <= 0)
        return 0;
    menu_open = true;
    const std::uintptr_t chosen = answer(menu, flags, Point{x, y}, owner);
    menu_open = false;
    if (flags & TPM_RETURNCMD)
        return chosen;
    if (chosen != 0)
        post_message(owner, WM_COMMAND, chosen, 0);
    return 1;
}

PopupMenuAnswer set_popup_menu_hook(PopupMenuAnswer h)
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    std::swap(hook(), h);
    return h;
}

} // namespace platform
