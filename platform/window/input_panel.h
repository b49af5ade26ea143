#pragma once

// The input panel (the on-screen keyboard) of the shell. It lies across the screen's width
// right above the bands of the bottom edge (the menu bar); while it is shown, the visible desktop
// ends at its top. Every change of its state is broadcast to the top-level windows of the process
// as WM_SETTINGCHANGE with wparam SPI_SETSIPINFO (224), sent synchronously.
//
// This build has no input panel to type with: the platform reports none shown, whatever a window
// asks for, and broadcasts nothing. A test stands one in with `simulate_input_panel`, as it turns
// the screen with `set_screen_size`: the simulated panel draws nothing; its state and geometry are
// what the program asks for and reads. UI thread.

#include "platform/window/window_types.h"

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t SPI_SETSIPINFO = 224;
inline constexpr std::uint32_t SIPF_ON = 0x00000001;

struct SipInfo {
    std::uint32_t flags = 0; // SIPF_ON while shown
    Rect visible_desktop;    // the screen between the top bands and the panel (or bottom bands)
    Rect input_panel;        // where the panel lies when shown
};

// The panel's state and geometry now.
SipInfo get_sip_info();

// Raises (`up`) or lowers the simulated panel on behalf of a window; false when the window does
// not exist. A change of state is broadcast. Without a simulated panel nothing changes.
bool sip_preference(WindowHandle window, bool up);

// Stands a panel in (`present`), lowered, or takes it away; a shown panel that goes away is
// lowered first, with its broadcast.
void simulate_input_panel(bool present);

// The panel's height: 80 pixels on a screen less than 480 wide, else 160.
int input_panel_height();

} // namespace platform
