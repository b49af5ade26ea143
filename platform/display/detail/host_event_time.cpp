/*
 * Reads the host window system's own event stamps out of SDL2's window-system events, and asks an
 * X11 server for a freshly stamped one. `watch_host_events` must run first, or SDL2 passes no
 * SDL_SYSWMEVENT on. `host_event_time` then yields the server time of key, button, motion,
 * crossing and property events. `ask_host_time` makes a property change that carries the server's
 * time, which `host_event_time` reads from the PropertyNotify. Without the X11 video driver, both
 * give nothing.
 */
#include "platform/display/detail/host_event_time.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::detail {

void watch_host_events()
{
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The property whose empty appends ask for the time; it stays empty.
constexpr char time_property[] = "MARVENTO_TIME";

// Only these X11 event types are read for a stamp; any other type, even one that carries a time,
// gives nothing.
std::optional<std::uint32_t> x_event_time(const XEvent& event)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        return static_cast<std::uint32_t>(event.xkey.time);
    case ButtonPress:
    case ButtonRelease:
        return static_cast<std::uint32_t>(event.xbutton.time);
    case MotionNotify:
        return static_cast<std::uint32_t>(event.xmotion.time);
    case EnterNotify:
    case LeaveNotify:
        return static_cast<std::uint32_t>(event.xcrossing.time);
    case PropertyNotify:
        return static_cast<std::uint32_t>(event.xproperty.time);
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::uint32_t> host_event_time(const SDL_Event& event)
{
    // A missing message, or a window-system message from a host other than X11, gives no stamp.
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return x_event_time(event.syswm.msg->msg.x11.event);
}

void ask_host_time(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // With no window, no window-system info or a non-X11 host, nothing is sent and no stamped
    // event follows.
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    ::Display* x = info.info.x11.display;
    // Naming the atom asks the server and waits: once for each connection.
    static ::Display* named_on = nullptr;
    static Atom property = 0;
    // The atom is cached per display connection; a different connection pointer names it again.
    if (named_on != x) {
        property = XInternAtom(x, time_property, False);
        named_on = x;
    }
    // Appending zero bytes leaves the property unchanged, yet the server still stamps the change.
    XChangeProperty(x, info.info.x11.window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    // Without the flush the request could wait in the client buffer, and the later stamp would
    // widen the lag it is meant to narrow.
    XFlush(x);
}

#else

std::optional<std::uint32_t> host_event_time(const SDL_Event&)
{
    return std::nullopt;
}

void ask_host_time(SDL_Window*)
{}

#endif

} // namespace platform::detail
