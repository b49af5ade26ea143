#pragma once

// What a form window's menu manager does: the edition's menu bar or soft keys, built from the
// form's menu item registry. The form window calls it for WM_COMMAND, WM_INITMENUPOPUP and
// WM_HOTKEY and, after almost every message while the form has a main-menu control, for
// `update`, which rebuilds the bar when something marked it dirty.

#include "platform/window/window_types.h"

#include <memory>

namespace vestro {

class Form;

class MenuManagerImpl {
public:
    virtual ~MenuManagerImpl() = default;
    virtual void on_command(Form& form, platform::WParam wparam, platform::LParam lparam) = 0;
    virtual void on_init_menu_popup(Form& form, platform::WParam wparam,
                                    platform::LParam lparam) = 0;
    virtual void on_hotkey(Form& form, platform::WParam wparam, platform::LParam lparam) = 0;
    // Marks the bar for rebuilding at the next `update`.
    virtual void invalidate() = 0;
    virtual void update(Form& form) = 0;
    virtual void set_visible(Form& form, bool visible) = 0;
};

// The manager of the running edition for a new form window: the soft keys on Smartphone, the
// menu bar with two soft buttons on Pocket PC above version 4, the plain menu bar below.
std::unique_ptr<MenuManagerImpl> create_menu_manager();

} // namespace vestro
