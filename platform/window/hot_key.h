#pragma once

// Keys the shell takes before they reach the focus window: a key registered as a hot key
// arrives at its window as WM_HOTKEY (wparam the hot key's id, lparam the virtual key in the
// high 16 bits and the modifiers in the low 16) instead of WM_KEYDOWN and WM_KEYUP. A hot key
// registered with MOD_KEYUP reports the release too, with MOD_KEYUP in the modifiers; without
// it the release is swallowed.
//
// When several windows registered the same key, the one that belongs to the active window (is
// it, lies in it, or is owned by it) takes it, the newest first; when none does, the newest
// registration takes it. A window that a modal box or form disabled, or one inside it, takes
// none: with no other registration the key goes on as a plain key (input.h `inject_key`), to
// the box or form in front. Safe from any thread.

#include "platform/window/window_types.h"

#include <cstdint>

namespace platform {

inline constexpr unsigned MOD_KEYUP = 0x1000;

// False when the window does not exist or already has a hot key of that id.
bool register_hot_key(WindowHandle window, int id, unsigned modifiers, std::uint32_t virtual_key);
bool unregister_hot_key(WindowHandle window, int id);

namespace detail {
// The display's key input passes here first: true when a hot key took it. A hot key acts once
// for each press: the repeats of a held key are taken and go nowhere. Its WM_HOTKEY carries
// `time`, the tick count when the key was given.
bool take_hot_key(std::uint32_t virtual_key, bool down, bool repeat, std::uint32_t time);
} // namespace detail

} // namespace platform
