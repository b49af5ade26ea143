#pragma once

// The shell's OK button in the title band: a window asks the shell to show or hide it while the
// window is active. A tap on it sends the window WM_COMMAND with IDOK (wparam 1, lparam 0).
// The request belongs to the window and is forgotten when the window is destroyed.

#include "platform/window/window_types.h"

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t SHDB_SHOW = 0x0001;
inline constexpr std::uint32_t SHDB_HIDE = 0x0002;
inline constexpr WParam IDOK = 1;

// False when the window does not exist or the state is neither SHDB_SHOW nor SHDB_HIDE.
bool sh_done_button(WindowHandle window, std::uint32_t state);
bool shows_done_button(WindowHandle window);
// What a tap on the shown button does: WM_COMMAND IDOK posted to the window. False when the
// window shows no OK button.
bool tap_done_button(WindowHandle window);

} // namespace platform
