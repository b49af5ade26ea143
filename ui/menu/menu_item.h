#pragma once

// One menu entry with its sub-entries. Menus are assembled anew from these trees every time a
// bar is built or a popup is shown, and thrown away afterwards; copies copy the whole tree.

#include "ui/menu/vb_collection.h"

#include <string>

namespace vestro {

class Listener;

class MenuItem {
public:
    MenuItem(std::u16string id, std::u16string text) : id(std::move(id)), text(std::move(text)) {}

    VBCollection<MenuItem> sub_items;
    // Given back to the listener when the entry is chosen.
    std::u16string id;
    // Receives the choice and fills the sub-entries; not owned.
    Listener* listener = nullptr;
    std::u16string text;
    // Shown after a tab in popup menus.
    std::u16string shortcut;
    bool enabled = true;
    bool separator_after = false;
    bool checked = false;
    // Index of a toolbar image, -1 for none.
    int image = -1;
};

} // namespace vestro
