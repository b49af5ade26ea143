#pragma once

// The times a host window system stamps on its events, reached through SDL2's window-system
// events. X11 stamps its input events and the changes of a window's properties with its
// server time in milliseconds; SDL2's own events carry only the time SDL2 read them. Other
// hosts give no stamp.

#include <cstdint>
#include <optional>

union SDL_Event;
struct SDL_Window;

namespace platform::detail {

// Has SDL2 pass on the window system's own events (SDL_SYSWMEVENT), each before the events SDL2
// makes of it.
void watch_host_events();

// The stamp of a window-system event that carries one; nothing for any other event.
std::optional<std::uint32_t> host_event_time(const SDL_Event& event);

// Has the host send the window an event stamped with the host's time now (a change of one of
// its properties that changes nothing): read soon after, it tells how the host's clock stands
// to ours. Nothing on a host that stamps no such event.
void ask_host_time(SDL_Window* window);

} // namespace platform::detail
