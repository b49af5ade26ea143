#include "platform/menu/popup_menu.h"

#include "platform/menu/detail/menu_window.h"
#include "platform/window/input.h"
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

bool is_key_message(std::uint32_t m)
{
    return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

bool is_pointer_message(std::uint32_t m)
{
    return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
}

// The open levels of one tracked menu, outermost first, and what was chosen.
class MenuLoop {
public:
    MenuLoop(MenuHandle menu, unsigned flags, Point at, WindowHandle owner)
        : owner_(owner), open_(owner)
    {
        levels_.push_back(std::make_unique<detail::MenuWindow>(menu, at, flags));
        set_capture(levels_.front()->window());
        // Opened by a key, the menu has its first entry that can be chosen ready for the action
        // key; opened by a tap, it leaves the choice to the stylus.
        if (last_input_was_key())
            levels_.front()->highlight(levels_.front()->first_choosable());
    }
    ~MenuLoop()
    {
        if (get_capture() == levels_.front()->window())
            release_capture();
    }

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
            if (is_key_message(msg.message))
                key(msg);
            else if (is_pointer_message(msg.message))
                pointer(msg);
            else
                dispatch_message(msg);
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

    void open_sub_menu(int index)
    {
        const MenuHandle sub = innermost().entry(index).sub_menu;
        send_message(owner_, WM_INITMENUPOPUP, static_cast<WParam>(sub), index);
        if (get_menu_item_count(sub) <= 0)
            return;
        const Rect beside = innermost().entry_rect(index);
        levels_.push_back(std::make_unique<detail::MenuWindow>(sub, beside));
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

    void key(const Message& msg)
    {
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
            if (levels_.size() > 1)
                levels_.pop_back();
            else
                finish(0);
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

    WindowHandle owner_;
    OwnedLoop open_;
    std::vector<std::unique_ptr<detail::MenuWindow>> levels_;
    std::uintptr_t chosen_ = 0;
    bool done_ = false;
};

std::uintptr_t answer(MenuHandle menu, unsigned flags, Point at, WindowHandle owner)
{
    if (const PopupMenuAnswer h = current_hook())
        return h(PopupMenuRequest{menu, flags, at, owner});
    MenuLoop loop(menu, flags, at, owner);
    return loop.run();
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
