/*
 * Creates menu bars and edits their buttons. Programs register button lists under resource
 * numbers. create_menu_bar takes either the shell's own soft keys or a registered list, gives each
 * drop-down button a fresh menu and makes a BarWindow for the parent window. The other functions
 * find that BarWindow from its window with BarWindow::of, edit its button vector in place and call
 * changed. Only the resource table is guarded by a mutex.
 */
#include "platform/menu/menu_bar.h"

#include "platform/menu/detail/bar_window.h"
#include "platform/window/screen_band.h"
#include "platform/window/window.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

using detail::BarWindow;

struct Resources {
    std::mutex mutex;
    // Button lists by resource number; a new registration under the same number replaces the old
    // list.
    std::map<int, std::vector<ToolbarButton>> bars;
};

Resources& resources()
{
    static Resources r;
    return r;
}

// The shell's own soft-key bar: two keys without captions.
std::vector<ToolbarButton> shell_soft_keys()
{
    ToolbarButton left, right;
    left.command = soft_key_left_command;
    right.command = soft_key_right_command;
    return {left, right};
}

std::optional<std::vector<ToolbarButton>> program_resource(int id)
{
    Resources& r = resources();
    std::lock_guard<std::mutex> hold(r.mutex);
    // The list is copied out, so bars already made keep their buttons when a resource is
    // registered again.
    const auto found = r.bars.find(id);
    if (found == r.bars.end())
        return std::nullopt;
    return found->second;
}

// Drop-down buttons of a resource each get a menu of their own.
std::vector<ToolbarButton> with_own_menus(std::vector<ToolbarButton> buttons)
{
    // Each bar gets new menus, so two bars made from one resource never share a menu; any menu
    // handle the resource held is replaced.
    for (ToolbarButton& button : buttons)
        if (button.style & (TBSTYLE_DROPDOWN | BTNS_WHOLEDROPDOWN))
            button.menu = create_popup_menu();
    return buttons;
}

} // namespace

void register_menu_bar_resource(int resource_id, std::vector<ToolbarButton> buttons)
{
    Resources& r = resources();
    std::lock_guard<std::mutex> hold(r.mutex);
    r.bars[resource_id] = std::move(buttons);
}

WindowHandle create_menu_bar(const MenuBarInfo& info)
{
    if (!is_window(info.parent))
        return 0;
    const bool shell_bar =
        info.module == shell_soft_key_module && info.resource_id == shell_soft_key_resource;
    // Any module other than the shell's soft-key module finds nothing, and a program's list is
    // looked up only when the module is empty.
    std::optional<std::vector<ToolbarButton>> buttons =
        shell_bar ? shell_soft_keys()
                  : (info.module.empty() ? program_resource(info.resource_id) : std::nullopt);
    if (!buttons)
        return 0;
    // The soft-key layout goes with the shell's bar; otherwise soft_buttons chooses between soft
    // buttons and a row.
    const BarWindow::Layout layout = shell_bar           ? BarWindow::Layout::soft_keys
                                     : info.soft_buttons ? BarWindow::Layout::soft_buttons
                                                         : BarWindow::Layout::row;
    // The BarWindow is allocated here, and only its window handle is returned.
    auto* bar = new BarWindow(info.parent, layout, with_own_menus(std::move(*buttons)));
    return bar->window();
}

bool is_menu_bar(WindowHandle bar)
{
    return BarWindow::of(bar) != nullptr;
}

int menu_bar_button_count(WindowHandle bar)
{
    BarWindow* b = BarWindow::of(bar);
    return b ? static_cast<int>(b->buttons().size()) : -1;
}

bool delete_menu_bar_button(WindowHandle bar, int position)
{
    BarWindow* b = BarWindow::of(bar);
    if (!b || position < 0 || position >= static_cast<int>(b->buttons().size()))
        return false;
    // The button's menu is destroyed with it; for a button without a menu, destroy_menu just
    // returns false.
    destroy_menu(b->buttons()[position].menu);
    b->buttons().erase(b->buttons().begin() + position);
    b->changed();
    return true;
}

bool insert_menu_bar_button(WindowHandle bar, int position, const ToolbarButton& button)
{
    BarWindow* b = BarWindow::of(bar);
    if (!b || position < 0)
        return false;
    auto& buttons = b->buttons();
    // A position past the end appends: with 3 buttons, position 10 inserts at 3.
    buttons.insert(buttons.begin() + std::min<std::size_t>(position, buttons.size()), button);
    b->changed();
    return true;
}

bool set_menu_bar_button(WindowHandle bar, int command, const ToolbarButtonInfo& info)
{
    BarWindow* b = BarWindow::of(bar);
    if (!b)
        return false;
    // Only the first button with the command changes, and the mask picks which fields are copied.
    for (ToolbarButton& button : b->buttons()) {
        if (button.command != command)
            continue;
        if (info.mask & TBIF_TEXT)
            button.text = info.text;
        if (info.mask & TBIF_STATE)
            button.state = info.state;
        if (info.mask & TBIF_COMMAND)
            button.command = info.command;
        b->changed();
        return true;
    }
    return false;
}

std::optional<ToolbarButton> get_menu_bar_button(WindowHandle bar, int position)
{
    BarWindow* b = BarWindow::of(bar);
    if (!b || position < 0 || position >= static_cast<int>(b->buttons().size()))
        return std::nullopt;
    return b->buttons()[position];
}

bool override_menu_bar_key(WindowHandle bar, std::uint32_t virtual_key, unsigned how)
{
    BarWindow* b = BarWindow::of(bar);
    // Only key 27 is passed on; any other key fails.
    return b && virtual_key == 27 && b->override_back(how);
}

int menu_bar_height()
{
    return shell_band_height();
}

} // namespace platform
