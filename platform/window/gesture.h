#pragma once

// Tap-and-hold recognition of the shell. Called by a window as the stylus goes down on it: the
// call watches the stylus until it is lifted, moves away, or stays down for the hold time, and
// answers with the gesture seen. Meanwhile the messages that arrive are left in the queue
// (only small stylus moves, which a hold allows, are taken out), so a tap that is no hold is
// then handled as usual.
//
// Waiting follows the replaceable clock (clock.h).

#include "platform/window/window_types.h"

#include <cstdint>

namespace platform {

// Flags of the request.
inline constexpr std::uint32_t SHRG_RETURNCMD = 0x00000001;
// The answer for a hold.
inline constexpr int GN_CONTEXTMENU = 1000;

// How long the stylus must stay down for a hold; default 600 ms.
void set_hold_time(std::uint32_t ms);
std::uint32_t get_hold_time();

// How far (pixels, either axis) the stylus may move during a hold.
inline constexpr int hold_slop = 5;

// GN_CONTEXTMENU for a hold at `client_point` of `window`; 0 when the stylus was lifted or
// moved away before the hold time, or when the window does not exist.
int recognize_gesture(WindowHandle window, Point client_point, std::uint32_t flags);

} // namespace platform
