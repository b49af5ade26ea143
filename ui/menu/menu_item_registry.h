#pragma once

// The menu items a form offers, kept sorted by their order. Every change asks the form for a
// menu rebuild, which its menu manager performs at the next window message. The registry
// outlives the form's controls, so items may leave it while the form is being destroyed;
// from then on no rebuild is asked for.
//
// UI thread only.

#include "ui/menu/menu_manager.h"

#include <vector>

namespace vestro {

class Form;

class MenuItemRegistry {
public:
    void set_form(Form* form) { form_ = form; }
    Form* form() const { return form_; }

    // Appends the item, sorts by order, asks for a rebuild.
    void add(MenuManager::Item& item);
    // Removes every occurrence of the item, asks for a rebuild.
    void remove(MenuManager::Item& item);
    const std::vector<MenuManager::Item*>& items() const { return items_; }

    // Every registered item whose entry has the id of `entry` lets its listener fill `entry`,
    // which takes that listener as its default.
    void prepare_popup(MenuItem& entry) const;

private:
    Form* form_ = nullptr;
    std::vector<MenuManager::Item*> items_;
};

// The form's menu is rebuilt at the next message and its main-menu control repainted.
void request_menu_rebuild(const MenuItemRegistry& registry);

} // namespace vestro
