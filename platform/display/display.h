#pragma once

// The device's screen as the user sees it. The program draws into the screen surface (gdi.h);
// a display backend shows that surface and feeds the user's input into the window system:
//
//   - headless: the screen kept in memory, input injected by tests; deterministic;
//   - SDL2: a real window showing the device screen 1:1; the mouse is the stylus and the
//     keyboard the keypad (arrows, Return the action key, Escape Back, F1 and F2 the soft
//     keys, digits); closing the window is the user's close request (below).
//
// `open_display` chooses the backend: SDL2 when a display exists (DISPLAY or WAYLAND_DISPLAY
// set), headless otherwise; MARVENTO_DISPLAY=headless or MARVENTO_DISPLAY=sdl overrides. The
// open display listens to the window system (input.h `DisplayEvents`): every change of a
// window's place and every finished paint shows the changed screen area.
//
// One display at a time, opened, used and closed on the UI thread (the thread whose message
// queue runs the program's windows).

#include "platform/gdi/surface.h"
#include "platform/window/input.h"
#include "platform/window/window_types.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

enum class DisplayKind { headless, sdl };

// The backend MARVENTO_DISPLAY names ("headless" or "sdl", any case), or by the presence of
// DISPLAY / WAYLAND_DISPLAY when it is unset or empty; nothing (with the reason) when it names
// something else.
std::optional<DisplayKind> chosen_display_kind(std::string* error = nullptr);

class Display : public DisplayEvents {
public:
    ~Display() override;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    virtual DisplayKind kind() const = 0;
    Point size() const { return size_; }

    // Shows what the screen surface holds in `area` (screen coordinates, cut to the screen).
    virtual void present(const Rect& area) = 0;
    // Shows every area changed since the last call and brings the input waiting at the backend
    // into the window system. The message calls of the display's thread run it (see message.h
    // `set_input_poll`); long computations that pump messages therefore keep it going too.
    virtual void pump() = 0;
    // Keeps the host's screen saver from starting (the device's idle-timer reset).
    virtual void hold_off_screen_saver() = 0;
    // What the display shows now, every pixel opaque.
    virtual Surface shown() const = 0;

    // Writes `shown()` as an RGB PNG file at `path` (UTF-8). False, with the reason, on failure.
    bool screenshot(const std::string& path, std::string* error = nullptr) const;

    // Where the user's request to close the host window goes: `message` posted to `window`
    // (wparam and lparam 0), whatever form, menu or box is in front; window 0 stops it.
    void deliver_close_request_to(WindowHandle window, std::uint32_t message);
    // The user asked to close the host window (its close button, or a test in its place).
    // Without a target, or when the target is gone, the active window is asked to close
    // (WM_CLOSE), and without one the thread's loop is told to quit.
    void request_close();

    // DisplayEvents: the backend is told of damage on the thread that made it.
    void window_changed(WindowHandle window) override;
    void window_destroyed(WindowHandle window) override;
    void window_painted(WindowHandle window, const Rect& client_rect) override;

protected:
    explicit Display(Point size);

    // The screen area (cut to the screen, not empty) needs showing. Called on the thread that
    // changed it, which need not be the display's own.
    virtual void damaged(const Rect& area) = 0;

    // The screen, cut to the screen, and the whole screen.
    Rect clip_to_screen(const Rect& area) const;
    Rect whole_screen() const { return Rect{0, 0, size_.x, size_.y}; }

private:
    Point size_;
    WindowHandle close_target_ = 0;
    std::uint32_t close_message_ = 0;
};

// Opens the chosen backend for the device profile's screen (the window system's screen size is
// set to it), installs it as the window system's display listener and as the current display.
// When SDL2 was chosen only because a display seemed to exist and it cannot start, the
// headless backend is opened instead (the reason on stderr). Nothing, with the reason, when
// the chosen backend cannot start or a display is already open. Destroying the display closes
// it and removes it as listener.
std::unique_ptr<Display> open_display(std::string* error = nullptr);
// The same with the backend given.
std::unique_ptr<Display> open_display(DisplayKind kind, std::string* error = nullptr);

// The open display, or null.
Display* current_display();

// The idle-timer reset of the device: holds off the host's screen saver through the open
// display; nothing without one.
void hold_off_screen_saver();

} // namespace platform
