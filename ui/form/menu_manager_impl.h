#pragma once

// What a form window's menu manager does: the edition's menu bar or soft keys, built from the
// form's menu items. The form window calls it for the menu messages and, after almost every
// message while the form has a main-menu control, for `update`.
//
// The base class is the manager of a form window without a menu system: it shows no bar and
// ignores the menu messages. The managers of the two editions derive from it.

#include "platform/window/window_types.h"

#include <memory>

namespace vestro {

class Form;

class MenuManagerImpl {
public:
    virtual ~MenuManagerImpl() = default;
    virtual void on_command(Form& form, platform::WParam wparam, platform::LParam lparam) {}
    virtual void on_init_menu_popup(Form& form, platform::WParam wparam, platform::LParam lparam) {}
    virtual void on_hotkey(Form& form, platform::WParam wparam, platform::LParam lparam) {}
    // Marks the bar for rebuilding at the next `update`.
    virtual void invalidate() {}
    virtual void update(Form& form) {}
    virtual void set_visible(Form& form, bool visible) {}
};

// The manager of the running edition for a new form window.
std::unique_ptr<MenuManagerImpl> create_menu_manager();

} // namespace vestro
