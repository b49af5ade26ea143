#pragma once

// A button shown as an entry of the form's menu bar or soft keys instead of (or besides) being
// drawn: the entry is in the form's menu item registry exactly while the button is visible,
// and every change of its text or state asks for a menu rebuild. Choosing the entry comes back
// to the button as a menu command with its id, which clicks it.

#include "ui/controls/control_button_impl.h"
#include "ui/menu/menu_manager.h"

#include <string>

namespace vestro {

class MenuItemRegistry;

class ControlButtonImplMenuItem : public ControlButtonImpl, public MenuManager::Item {
public:
    ControlButtonImplMenuItem(ControlButtonBase& owner, std::u16string action, bool draws,
                              bool can_focus);
    ~ControlButtonImplMenuItem() override;

    void on_text_changed(const std::u16string& text) override;
    void on_visible_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;

    MenuItem describe() const override;
    bool is_popup() const override { return false; }
    std::u16string get_action() const override { return action_; }
    // After the entries that menu controls declare by their ZOrder alone.
    int get_order() const override;

protected:
    void request_rebuild() const;

private:
    MenuItemRegistry* registry() const;

    std::u16string action_;
    bool registered_ = false;
};

} // namespace vestro
