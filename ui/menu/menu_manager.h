#pragma once

// What a form's menu shows: anything that offers an entry to the menu bar or the soft keys
// implements `MenuManager::Item` and joins the form's menu item registry while it is visible.

#include "ui/menu/menu_item.h"

#include <string>

namespace vestro {

class MenuManager {
public:
    class Item {
    public:
        virtual ~Item() = default;
        // The entry this item shows, built anew on every call.
        virtual MenuItem describe() const = 0;
        // The entry opens a sub-menu that its listener fills before it is shown.
        virtual bool is_popup() const = 0;
        // Where the entry goes when the form has two soft keys: "#smartphone_ok#",
        // "#smartphone_menu#", "#smartphone_tab#" or anything else.
        virtual std::u16string get_action() const = 0;
        // Position key in the registry.
        virtual int get_order() const = 0;
    };
};

} // namespace vestro
