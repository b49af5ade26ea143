#pragma once

// The shell's full-screen request: a window asks the shell to hide (or show again) its task
// bar, that is the title band at the top of the screen, and the input-panel button. The state
// belongs to the window: the shell hides the title band while the active window asked for it,
// and forgets the request when the window is destroyed.

#include "platform/window/window_types.h"

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t SHFS_SHOWTASKBAR = 0x0001;
inline constexpr std::uint32_t SHFS_HIDETASKBAR = 0x0002;
inline constexpr std::uint32_t SHFS_SHOWSIPBUTTON = 0x0004;
inline constexpr std::uint32_t SHFS_HIDESIPBUTTON = 0x0008;
inline constexpr std::uint32_t SHFS_SHOWSTARTICON = 0x0010;
inline constexpr std::uint32_t SHFS_HIDESTARTICON = 0x0020;

// False when the window does not exist.
bool shell_full_screen(WindowHandle window, std::uint32_t state);
// Whether the window asked the shell to hide its task bar.
bool hides_task_bar(WindowHandle window);
// Whether the window asked the shell to hide the input-panel button.
bool hides_input_panel_button(WindowHandle window);

} // namespace platform
