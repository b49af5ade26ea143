#pragma once

// An entry of a form's menu bar or soft keys made by the program rather than the skin: a
// caption (the language text of the control's id, the given caption when the language has
// none), an order and a soft-key action. It is in the form's menu item registry exactly while
// it is visible; choosing it comes back to it as a menu command with its id, which goes on to
// the form.
//
// UI thread only.

#include "ui/form/control.h"
#include "ui/menu/menu_manager.h"

#include <string>

namespace vestro {

class MenuItemRegistry;

class MenuMainButton : public Control, public MenuManager::Item {
public:
    MenuMainButton(Container& container, const std::u16string& id, std::u16string caption,
                   int order, std::u16string action);
    ~MenuMainButton() override;

    void on_visible_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;
    // After a new language the caption follows.
    void load_properties() override;

    MenuItem describe() const override;
    bool is_popup() const override { return false; }
    // The action, or the id when there is none.
    std::u16string get_action() const override;
    int get_order() const override { return z_order(); }

    const std::u16string& caption() const { return caption_; }

private:
    void translate_caption();
    void join_registry(bool join);
    MenuItemRegistry* registry() const;

    std::u16string caption_;
    std::u16string action_;
    bool registered_ = false;
};

} // namespace vestro
