#pragma once

// The Pocket PC menu bar of a form window: a row with one button per registered menu item, or,
// above version 4, two soft buttons (the "#smartphone_ok#" entries at the left, everything
// else in the menu at the right). The bar is created on the first rebuild while the form
// window is visible and not full screen, and refilled at every later one; drop-down menus are
// filled just before they open. Commands number from 100: the bar's buttons first, then the
// entries of the drop-down open last.
//
// Timers and active objects still run while a drop-down is open, and may rebuild the bar; the
// entry chosen is then the one the drop-down showed, and it runs only while the bar still offers
// it (same id, same listener, enabled), never the entry that took its number. A form that is
// ending opens no drop-down.
//
// UI thread only.

#include "platform/menu/menu_bar.h"
#include "ui/form/menu_manager_impl.h"
#include "ui/menu/menu_item.h"

#include <string>
#include <vector>

namespace vestro {

class Listener;

class MenuManagerImplPocket : public MenuManagerImpl {
public:
    explicit MenuManagerImplPocket(bool soft_buttons) : soft_buttons_(soft_buttons) {}
    ~MenuManagerImplPocket() override;
    MenuManagerImplPocket(const MenuManagerImplPocket&) = delete;
    MenuManagerImplPocket& operator=(const MenuManagerImplPocket&) = delete;

    void on_command(Form& form, platform::WParam wparam, platform::LParam lparam) override;
    void on_init_menu_popup(Form& form, platform::WParam wparam, platform::LParam lparam) override;
    void on_hotkey(Form&, platform::WParam, platform::LParam) override {}
    void invalidate() override { dirty_ = true; }
    void update(Form& form) override;
    void set_visible(Form& form, bool visible) override;

    // The bar window, 0 until it exists.
    platform::WindowHandle bar() const { return bar_; }
    bool soft_buttons() const { return soft_buttons_; }

private:
    void build(Form& form);
    void load_toolbar_images();
    void clear_bar();
    void add_button(const MenuItem& entry, bool drop_down, int& position);
    void fill_drop_down(Form& form, int command, MenuItem& root) const;
    void run_drop_down_entry(Form& form, std::size_t command);
    bool still_offers(Form& form, const std::u16string& id, const Listener* listener) const;

    platform::WindowHandle bar_ = 0;
    int toolbar_id_ = 0; // taken from its pool while the bar lives; 0 when none was taken
    std::vector<std::u16string> command_ids_;
    std::vector<Listener*> command_listeners_;
    std::size_t bar_command_count_ = 0;
    // The entries of the drop-down filled last as it shows them (numbers from `first`), and
    // whether the bar was rebuilt since.
    struct ShownDropDown {
        std::size_t first = 0;
        std::vector<std::u16string> ids;
        std::vector<Listener*> listeners;
        bool bar_rebuilt = false;
    } shown_;
    bool soft_buttons_;
    bool dirty_ = false;
};

} // namespace vestro
