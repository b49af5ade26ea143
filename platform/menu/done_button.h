#pragma once

// The shell's OK button: a window asks for it (`shell_done_button` with SHDB_SHOW) and the
// shell shows "OK" at the right end of the title band while the window exists and has not
// asked to hide it again. A tap on it, released over it, sends the window WM_COMMAND with IDOK
// in the low 16 bits of wparam, but only while the window is visible. The button never takes
// the activation and goes with its window. While a title band is held (title_band.h) only the
// OK button of the active window shows, and none while that window is full screen. UI thread.

#include "platform/window/window_types.h"

namespace platform {

inline constexpr int SHDB_SHOW = 1;
inline constexpr int SHDB_HIDE = 2;
inline constexpr WParam IDOK = 1;

// False when the window does not exist or the state is neither SHDB_SHOW nor SHDB_HIDE.
bool shell_done_button(WindowHandle window, int state);
// The shell's button window shown for the window, 0 when none.
WindowHandle done_button_of(WindowHandle window);

} // namespace platform
