#pragma once

// The shell's popup menu: `track_popup_menu` shows a menu (menu.h) at a point of the screen and
// runs a modal loop of its own until an entry is chosen or the menu is dismissed. The loop
// dispatches every other message as usual (timers, paints, posted messages, modal loops
// inside it), so it nests in any other modal loop; a WM_QUIT ends the menu and is posted again
// for the loop outside.
//
// The owner window gets WM_INITMENUPOPUP (wparam the menu, lparam the entry's position in its
// parent, 0 for the menu itself) before each level opens, so it can fill the menu. The owner
// keeps the activation and the focus while the menu is open; the menu has the pointer capture
// and takes the keys:
//   - a tap on a command entry that can be chosen chooses it, a tap on a sub-menu entry opens
//     the sub-menu beside it, a tap outside every level dismisses the menu; a tap on a button
//     of a menu bar then goes on to that button, which acts as if no menu had been open (but
//     for the button whose drop-down the menu is: a tap there only closes it);
//   - Up and Down move the highlight (separators are passed over), Return or Right on a
//     sub-menu entry opens it, Return on a command entry chooses it, Left closes the innermost
//     sub-menu, Escape closes it too or, at the outermost level, dismisses the menu;
//   - the Smartphone's Back key, taken over by its program (menu_bar.h
//     `override_menu_bar_key`), is the menu's Escape all the same;
//   - a soft key of a bar dismisses the whole menu: the key that opened it does nothing more,
//     the other one then acts as it would without a menu.
// A menu is gone from the screen as soon as it ends, and it ends, with nothing chosen, when
// another window is activated over it, so that it never takes a key out of sight.
// A menu opened by a key (the last input its thread took was a key, a soft key among them:
// input.h `last_input_was_key`) opens with its first entry that can be chosen highlighted, so
// that the action key chooses it; one opened by a tap opens with nothing highlighted.
// The menu also ends, with nothing chosen, when its owner is destroyed or closed (owned_loop.h).
//
// In tests a hook answers the menu instead, without any loop or window: it gets the request
// (the menu already filled by WM_INITMENUPOPUP) and returns the command chosen, 0 for none.

#include "platform/menu/menu.h"
#include "platform/window/window_types.h"

#include <cstdint>
#include <functional>

namespace platform {

// Horizontal placement of the menu around the point.
inline constexpr unsigned TPM_LEFTALIGN = 0x0000;
inline constexpr unsigned TPM_CENTERALIGN = 0x0004;
inline constexpr unsigned TPM_RIGHTALIGN = 0x0008;
// Vertical placement.
inline constexpr unsigned TPM_TOPALIGN = 0x0000;
inline constexpr unsigned TPM_VCENTERALIGN = 0x0010;
inline constexpr unsigned TPM_BOTTOMALIGN = 0x0020;
// The choice is returned instead of posted to the owner as WM_COMMAND.
inline constexpr unsigned TPM_RETURNCMD = 0x0100;

struct PopupMenuRequest {
    MenuHandle menu = MenuHandle::none;
    unsigned flags = 0;
    Point point; // screen
    WindowHandle owner = 0;
};

// The command chosen, 0 for none.
using PopupMenuAnswer = std::function<std::uintptr_t(const PopupMenuRequest&)>;

// Shows the menu with its point placed by `flags` at (x, y) of the screen; the menu is kept
// on the screen. With TPM_RETURNCMD: the command chosen, 0 when none was. Without it: the
// choice is posted to the owner as WM_COMMAND (wparam the command, lparam 0), and the result
// is 1 when the menu was shown. 0 for an unknown menu or owner, an empty menu, or when a
// menu is already open on this thread.
std::uintptr_t track_popup_menu(MenuHandle menu, unsigned flags, int x, int y, WindowHandle owner);

// Installs the test hook (an empty function removes it); returns the previous one.
PopupMenuAnswer set_popup_menu_hook(PopupMenuAnswer hook);

} // namespace platform
