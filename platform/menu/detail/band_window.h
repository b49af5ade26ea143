#pragma once

// How the shell's windows that lie in a band of the screen (the title band, a menu bar) are
// made: popups that never take the activation, placed where their band lies now.

#include "platform/window/screen_band.h"
#include "platform/window/window_types.h"

#include <string>

namespace platform::detail {

CreateInfo band_window_info(std::u16string class_name, const ScreenBand& band);

} // namespace platform::detail
