#pragma once

// Menus of the platform: numbered handles of lists of entries, built by the program and shown
// by `track_popup_menu` (popup_menu.h) or by a menu bar's drop-down button (menu_bar.h).
//
// An entry is a command (a number given back when it is chosen), a sub-menu or a separator.
// A menu appended as a sub-menu belongs to its parent from then on: destroying or removing the
// parent entry destroys it too. An unknown handle makes every call fail and do nothing. Safe
// from any thread; menus are built and shown on the UI thread.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class MenuHandle : std::uint32_t { none = 0 };

// Entry flags, as the program's code numbers them.
inline constexpr unsigned MF_STRING = 0x0000;
inline constexpr unsigned MF_GRAYED = 0x0001;   // shown dimmed, cannot be chosen
inline constexpr unsigned MF_DISABLED = 0x0002; // cannot be chosen
inline constexpr unsigned MF_CHECKED = 0x0008;
inline constexpr unsigned MF_POPUP = 0x0010; // the id is the handle of a sub-menu
inline constexpr unsigned MF_BYPOSITION = 0x0400;
inline constexpr unsigned MF_SEPARATOR = 0x0800;

struct MenuEntry {
    unsigned flags = MF_STRING;
    std::uintptr_t id = 0; // the command of a command entry
    MenuHandle sub_menu = MenuHandle::none;
    std::u16string text; // a tab separates the shortcut shown at the right

    bool separator() const { return flags & MF_SEPARATOR; }
    bool choosable() const { return !(flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)); }
};

MenuHandle create_popup_menu();
// Destroys the menu and its sub-menus.
bool destroy_menu(MenuHandle menu);
bool is_menu(MenuHandle menu);

// Appends an entry. With MF_POPUP `id` is the number of a menu that is not yet anyone's
// sub-menu (and not the menu itself); with MF_SEPARATOR the text is ignored.
bool append_menu(MenuHandle menu, unsigned flags, std::uintptr_t id, std::u16string_view text);
// Removes the entry at a position (MF_BYPOSITION) or the first entry with the command (without
// it); a sub-menu goes with its entry. False when there is none.
bool remove_menu(MenuHandle menu, unsigned item, unsigned flags);

// -1 for an unknown handle.
int get_menu_item_count(MenuHandle menu);
std::optional<MenuEntry> get_menu_entry(MenuHandle menu, int position);

} // namespace platform
