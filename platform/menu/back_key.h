#pragma once

// What the shell does with the Smartphone's Back key when a program took it over
// (`override_menu_bar_key`): the program hands the key back to an edit window, where it deletes
// a character, or asks the shell to go back to the program used before.

#include "platform/window/window_types.h"

#include <cstdint>

namespace platform {

// The focus window is an edit window (class "EDIT" or "CAPEDIT") that holds text: Back deletes a
// character there. An empty edit has nothing to delete, so Back goes on to the program.
bool focus_takes_back();

// Gives a Back key that arrived as WM_HOTKEY (`message`, `wparam`, `lparam` as received) to the
// focus window as the Backspace key: a press queues WM_KEYDOWN and WM_CHAR (8), a release
// WM_KEYUP. False when nothing has the focus or the message is no Back hot key.
bool send_back_to_focus_window(std::uint32_t message, WParam wparam, LParam lparam);

// Goes back to the program used before: the active top-level window goes below every other
// and the topmost other visible window of the screen is activated. False when no other window
// could take the activation (the active window then stays as it is).
bool navigate_back();

} // namespace platform
