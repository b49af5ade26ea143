#pragma once

// The seam between the window system and a display backend (headless or SDL2).
//
// A backend drives the window system through the inject calls below (from any thread, usually
// its own event thread): pointer and key input becomes queued input messages of the thread
// that owns the target window, and damage of the screen becomes update areas. In the other
// direction the window system tells the backend, through `DisplayEvents`, what changed on the
// screen so it can compose and present it.
//
// Each input carries `time`, the tick count (clock.h) of the moment the user gave it, which its
// message keeps: a backend that learns of its input only later (a host window's events, read
// when the UI thread looks at its queue) gives the time the host stamped on the event, so that
// a form judges a tap by when it was made, not by when the backend passed it on. It is the time
// of the call when left out.

#include "platform/device/clock.h"
#include "platform/window/window_types.h"

#include <cstdint>

namespace platform {

// The stylus (mouse) in screen coordinates. Goes to the capture window when there is one,
// otherwise to the window under the point (a disabled window, or one inside it, takes none); a
// down on a window whose top-level window is not active activates it when the message is taken
// from the queue.
// A second down soon after the first and near it is the second tap of a double tap: its message
// carries the time of the first (`Message::first_tap_time`), whatever window took that, and on
// a CS_DBLCLKS window that took the first too it is WM_LBUTTONDBLCLK.
enum class PointerAction { down, move, up };
void inject_pointer(PointerAction action, Point screen_point, std::uint32_t time = tick_count());

// Bits of a key message's lParam: the key was down before this message (a held key's repeat,
// and every release), and the key is being released.
inline constexpr LParam key_previous_state = 0x40000000;
inline constexpr LParam key_transition = static_cast<LParam>(0x80000000u);

// A key (virtual-key code) pressed or released, with the character it produces when pressed
// (0 when none; `translate_message` queues it as WM_CHAR). A hot key (hot_key.h) takes it
// first; otherwise it goes to the focus window, or to the active window when nothing has the
// focus. A window that a modal box or form disabled, or one inside it, takes no key: the key
// goes to the active window instead, or nowhere when that is disabled too. `system` gives
// WM_SYSKEYDOWN / WM_SYSKEYUP. A press of a key that is already down is its repeat, and carries
// `key_previous_state`.
void inject_key(std::uint32_t virtual_key, bool down, char16_t character, bool system = false,
                std::uint32_t time = tick_count());

// The state of a virtual key as of the key input the UI thread last took from its queue: bit 15
// (0x8000) set while it is held down.
std::uint16_t get_key_state(std::uint32_t virtual_key);

// Whether the input the calling thread last took from its queue was a key (a hot key
// included) rather than a press of the pointer (its moves do not count): how the user opened
// what that input opens. False before any input.
bool last_input_was_key();

// A character without a key (text input): WM_CHAR to the focus window (or the active one).
void inject_char(char16_t character, std::uint32_t time = tick_count());

// Damage of the screen in screen coordinates (the backend lost its contents): every visible
// window it touches gets that part as its update area.
void invalidate_screen(const Rect& screen_rect);

// Told by the window system, on the thread that made the change, with no lock held.
class DisplayEvents {
public:
    virtual ~DisplayEvents() = default;
    virtual void window_created(WindowHandle window) {}
    virtual void window_destroyed(WindowHandle window) {}
    // Shown, hidden, moved, sized or restacked: its screen area and what it covered changed.
    virtual void window_changed(WindowHandle window) {}
    // `end_paint` finished drawing this area (client coordinates).
    virtual void window_painted(WindowHandle window, const Rect& client_rect) {}
};

// Installs the backend's listener (nullptr removes it). Not owned.
void set_display_events(DisplayEvents* events);

} // namespace platform
