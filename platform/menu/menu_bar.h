#pragma once

// The shell's menu bar in the bottom band of the screen, the bar a form asks for:
//   - on Pocket PC a row of buttons (a caption each, some opening a drop-down menu), or, with
//     soft buttons, two buttons sharing the band, the first at the left and the second at the
//     right, which the soft keys F1 and F2 press as well;
//   - on Smartphone the two soft keys of the shell's own bar ("tapres.dll", resource 18100):
//     the left key is command 18201 and the right key 18200, pressed by F1 and F2 or a tap.
// The bar is a window of the shell owned by the form window (`parent`); it goes when its owner
// is destroyed and never takes the activation. Every bar lies in the screen's one bottom band
// (screen_band.h), and only the bar of the active window is seen: the shell cloaks the bars of
// the other windows (window.h `cloak_window`) until their window is active again, and the soft
// keys press the active window's bar alone. What the program shows or hides of a cloaked bar
// takes effect when it is uncloaked. A bar holds the band's room while it is cloaked, not
// while its program hides it. On a new screen size (a rotation) every bar moves to the bottom
// band of the new screen, full width and as high as the shell's bars at the new width. Its buttons
// come from a tool-bar resource: the program registers its own; the shell's soft keys are built in.
//
// A tap on a button, or its soft key, sends its owner WM_COMMAND (wparam the command in the
// low 16 bits, lparam the bar) when it is released over the button. A drop-down button instead
// sends WM_INITMENUPOPUP (wparam its menu, lparam the button's command in the low 16 bits) so
// that the owner fills the menu, then opens the menu above the bar (popup_menu.h); the entry
// chosen reaches the owner as WM_COMMAND. Disabled buttons do nothing.
//
// UI thread.

#include "platform/menu/menu.h"
#include "platform/window/window_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr int I_IMAGENONE = -2;

// Button states and styles.
inline constexpr std::uint8_t TBSTATE_ENABLED = 0x04;
inline constexpr std::uint8_t TBSTATE_HIDDEN = 0x08;
inline constexpr std::uint8_t TBSTATE_PRESSED = 0x02;
inline constexpr std::uint8_t TBSTYLE_DROPDOWN = 0x08;
inline constexpr std::uint8_t TBSTYLE_AUTOSIZE = 0x10;
inline constexpr std::uint8_t BTNS_WHOLEDROPDOWN = 0x80;

// What `set_menu_bar_button` changes.
inline constexpr unsigned TBIF_TEXT = 0x02;
inline constexpr unsigned TBIF_STATE = 0x04;
inline constexpr unsigned TBIF_COMMAND = 0x20;

// How the Back key is overridden (`override_menu_bar_key`), in each half of the value: the
// low half for the press, the high half for the release.
inline constexpr unsigned SHMBOF_NODEFAULT = 0x1; // the key does not do its usual work
inline constexpr unsigned SHMBOF_NOTIFY = 0x2;    // the owner gets WM_HOTKEY

// The Smartphone's soft-key bar and its two commands.
inline constexpr int shell_soft_key_resource = 18100;
inline constexpr const char16_t* shell_soft_key_module = u"tapres.dll";
inline constexpr int soft_key_left_command = 18201;
inline constexpr int soft_key_right_command = 18200;

struct ToolbarButton {
    int image = I_IMAGENONE;
    int command = 0;
    std::uint8_t state = TBSTATE_ENABLED;
    std::uint8_t style = 0;
    MenuHandle menu = MenuHandle::none; // a drop-down button's menu, the bar's from then on
    std::u16string text;
};

struct ToolbarButtonInfo {
    unsigned mask = 0;
    int command = 0;
    std::uint8_t state = 0;
    std::u16string text;
};

struct MenuBarInfo {
    WindowHandle parent = 0;
    int resource_id = 0;
    std::u16string module; // empty: the program's own resources
    bool soft_buttons = false;
};

// Registers one of the program's tool-bar resources (a later one of the same id replaces it).
void register_menu_bar_resource(int resource_id, std::vector<ToolbarButton> buttons);

// Creates the bar, shown while its parent is active; 0 when the parent is no window or the
// resource is unknown.
WindowHandle create_menu_bar(const MenuBarInfo& info);
bool is_menu_bar(WindowHandle bar);

// -1 for a window that is not a bar.
int menu_bar_button_count(WindowHandle bar);
bool delete_menu_bar_button(WindowHandle bar, int position);
// Inserts before `position` (at the end when it is past the last).
bool insert_menu_bar_button(WindowHandle bar, int position, const ToolbarButton& button);
// Changes what the mask names of the button with `command`; TBIF_COMMAND gives it
// `info.command`.
bool set_menu_bar_button(WindowHandle bar, int command, const ToolbarButtonInfo& info);
std::optional<ToolbarButton> get_menu_bar_button(WindowHandle bar, int position);

// Overrides a key for the bar's owner: `how` holds SHMBOF_ flags for the press (low 16 bits)
// and the release (high 16 bits). With NOTIFY the key arrives at the owner as WM_HOTKEY (the
// release with MOD_KEYUP, hot_key.h) instead of going to the focus window. Only the Back key
// (27) can be overridden.
bool override_menu_bar_key(WindowHandle bar, std::uint32_t virtual_key, unsigned how);

// The height of the bar on this device at the screen's width now.
int menu_bar_height();

} // namespace platform
