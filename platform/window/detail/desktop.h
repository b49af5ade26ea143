#pragma once

// The desktop: what the screen shows where no window lies.

namespace platform::detail {

// Fills the screen that windows left and no window covers (`WindowSystem::bare_desktop`) with
// the desktop's colour, the black the screen holds before any window draws, and shows it, so
// that no picture of a closed window or menu stays behind. Call it with no lock held, after a
// change that exposed part of the screen; it does nothing when none was left bare.
void show_desktop_where_bare();

} // namespace platform::detail
