#pragma once

// Building the menus of a form from its registered items: the bar's drop-downs and the two
// soft keys of the editions that have them.

#include "ui/menu/menu_item.h"
#include "ui/menu/menu_item_registry.h"

namespace vestro {

class Listener;

// Soft-key actions of menu items.
inline constexpr char16_t action_smartphone_ok[] = u"#smartphone_ok#";
inline constexpr char16_t action_smartphone_menu[] = u"#smartphone_menu#";
inline constexpr char16_t action_smartphone_tab[] = u"#smartphone_tab#";

// A plain item joins `menu` as an entry. A popup item's listener first fills its entry; then
// the entry joins as a sub-menu (`as_sub_menu`) or its sub-entries join `menu` one by one,
// `menu` taking the entry's text when it has none. `menu` then takes the item's listener as
// its default.
void add_item_to_menu(const MenuManager::Item& item, MenuItem& menu, bool as_sub_menu);
// The last sub-entry, when there is one, is followed by a separator.
void mark_last_separator(MenuItem& menu);
// Every entry of the tree without a listener gets this one.
void set_default_listener(MenuItem& entry, Listener* listener);

// The left soft key: the "#smartphone_ok#" items.
void build_ok_menu(const MenuItemRegistry& registry, MenuItem& root);
// The right soft key: items of any other action as sub-menus, then the "#smartphone_menu#"
// items merged in, then the "#smartphone_tab#" items framed by separators.
void build_menu_menu(const MenuItemRegistry& registry, MenuItem& root);

} // namespace vestro
