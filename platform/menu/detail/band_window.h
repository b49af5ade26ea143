#pragma once

// How the shell's windows that lie in a band of the screen (the title band, a menu bar) are
// made and kept there: popups that never take the activation, placed where their band lies now.

#include "platform/window/screen_band.h"
#include "platform/window/window_types.h"

#include <string>

namespace platform::detail {

CreateInfo band_window_info(std::u16string class_name, const ScreenBand& band);

// Moves the window to `place` (screen coordinates) unless it lies there already, so that
// following the shell again moves and draws nothing.
void keep_in_place(WindowHandle window, const Rect& place);

} // namespace platform::detail
