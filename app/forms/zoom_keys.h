#pragma once

// The keys that zoom a form's track as its zoom buttons do: 1 zooms out and 3 zooms in (the
// number pad's too), the button pressed while the key is down, so its release clicks it.
//
// UI thread only.

#include "ui/controls/control_button.h"
#include "ui/form/key_code.h"

// Presses (`down`) or releases the zoom button of `key`; false when `key` zooms nothing.
bool press_zoom_key(vestro::KeyCode key, bool down, vestro::ControlButton& zoom_out,
                    vestro::ControlButton& zoom_in);
