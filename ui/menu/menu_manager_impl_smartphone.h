#pragma once

// The Smartphone soft keys of a form window: the left key shows the "#smartphone_ok#" entries,
// the right key everything else; a key standing for one entry chooses it at once, a key with
// several opens their popup menu above it. The Back key is taken over: in an edit window it
// deletes a character while the edit holds text, elsewhere it is Escape and Backspace for the
// form; when the form uses neither, its release closes an owned form as the form's Close or
// Cancel does, and from a form without owner goes back to the program used before.
//
// UI thread only.

#include "ui/form/menu_manager_impl.h"

namespace vestro {

class MenuManagerImplSmartphone : public MenuManagerImpl {
public:
    MenuManagerImplSmartphone() = default;
    ~MenuManagerImplSmartphone() override;
    MenuManagerImplSmartphone(const MenuManagerImplSmartphone&) = delete;
    MenuManagerImplSmartphone& operator=(const MenuManagerImplSmartphone&) = delete;

    void on_command(Form& form, platform::WParam wparam, platform::LParam lparam) override;
    void on_init_menu_popup(Form&, platform::WParam, platform::LParam) override {}
    void on_hotkey(Form& form, platform::WParam wparam, platform::LParam lparam) override;
    void invalidate() override { dirty_ = true; }
    void update(Form& form) override;
    void set_visible(Form& form, bool visible) override;

    // The soft-key bar, 0 until it exists.
    platform::WindowHandle bar() const { return bar_; }
    bool wants_to_go_back() const { return want_to_go_back_; }
    bool wants_to_close() const { return want_to_close_; }

private:
    void build(Form& form);
    void back_pressed(Form& form);
    void back_released(Form& form);

    platform::WindowHandle bar_ = 0;
    bool dirty_ = false;
    bool want_to_go_back_ = false;
    // Between a Back press that the form left unused and its release.
    bool want_to_close_ = false;
    // Between a Back press handed to the edit window and its release.
    bool back_in_edit_ = false;
};

} // namespace vestro
