/*
 * Chooses, opens and keeps the one display backend, and routes the window system's damage and the
 * user's close request to it. `open_one` holds the open display: `open_display` claims it by
 * compare-exchange, then installs the display as listener and, for SDL2, as message box presenter.
 * A display's destructor undoes these only while it is still the one held. Window moves repaint
 * the whole screen, while a finished paint shows only its client area, moved to screen coordinates
 * and cut to the screen.
 */
#include "platform/display/display.h"

#include "platform/device/device_profile.h"
#include "platform/display/headless_display.h"
#include "platform/display/sdl_display.h"
#include "platform/image/png_encoder.h"
#include "platform/window/message.h"
#include "platform/window/message_box_window.h"
#include "platform/window/window.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace platform {
namespace {

std::atomic<Display*> open_one{nullptr};

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and one set to empty read the same.
    return value ? value : "";
}

bool host_display_exists()
{
    return !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty();
}

// Always returns false so callers can return its result; a null `error` drops the reason.
bool display_failed(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The window system works in the device's screen; the screen surface follows its size.
Point screen_of_device()
{
    const DeviceProfile profile = device_profile();
    const Point size{profile.screen_width, profile.screen_height};
    // Resizes only on a difference, so a surface already at the profile's size is left untouched.
    if (get_screen_size() != size)
        set_screen_size(size.x, size.y);
    return size;
}

std::unique_ptr<Display> start_backend(DisplayKind kind, std::string* error)
{
    const Point size = screen_of_device();
    if (kind == DisplayKind::headless)
        return std::make_unique<HeadlessDisplay>(size);
    return SdlDisplay::start(size, error);
}

} // namespace

std::optional<DisplayKind> chosen_display_kind(std::string* error)
{
    const std::string name = environment("MARVENTO_DISPLAY");
    if (name.empty())
        return host_display_exists() ? DisplayKind::sdl : DisplayKind::headless;
    if (strcasecmp(name.c_str(), "headless") == 0)
        return DisplayKind::headless;
    if (strcasecmp(name.c_str(), "sdl") == 0)
        return DisplayKind::sdl;
    display_failed(error, "MARVENTO_DISPLAY=\"" + name + "\" names no display (headless or sdl)");
    return std::nullopt;
}

Display::Display(Point size) : size_(size)
{}

Display::~Display()
{
    Display* self = this;
    // Only the display that is current clears the global hooks; a display that lost the race in
    // `open_display` leaves the winner's hooks alone.
    if (open_one.compare_exchange_strong(self, nullptr)) {
        set_display_events(nullptr);
        set_message_box_presenter({});
    }
}

bool Display::screenshot(const std::string& path, std::string* error) const
{
    return write_png(shown(), path, PngChannels::rgb, error);
}

Rect Display::clip_to_screen(const Rect& area) const
{
    // A 240x320 screen turns {-5, 10, 300, 400} into {0, 10, 240, 320}; an area wholly off screen
    // comes out empty, which `window_painted` checks.
    return Rect{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, size_.x),
                std::min(area.bottom, size_.y)};
}

void Display::deliver_close_request_to(WindowHandle window, std::uint32_t message)
{
    close_target_ = window;
    close_message_ = message;
}

void Display::request_close()
{
    // A failed post, such as to a target that is gone, falls through to the active window.
    if (close_target_ != 0 && post_message(close_target_, close_message_, 0, 0))
        return;
    const WindowHandle active = get_active_window();
    if (active == 0 || !post_message(active, WM_CLOSE, 0, 0))
        post_quit_message(0);
}

// A window that moved, hid or went away changed what it covered too; the whole screen is
// shown again, which costs one copy of a handheld's screen.
void Display::window_changed(WindowHandle)
{
    damaged(whole_screen());
}

void Display::window_destroyed(WindowHandle)
{
    damaged(whole_screen());
}

// Window 0 is the screen itself (drawing through the screen DC).
void Display::window_painted(WindowHandle window, const Rect& client_rect)
{
    // A client rect {0, 0, 50, 20} whose client origin sits at (10, 30) becomes {10, 30, 60, 50}.
    const Point origin = window == 0 ? Point{} : client_to_screen(window, Point{});
    const Rect area =
        clip_to_screen(Rect{client_rect.left + origin.x, client_rect.top + origin.y,
                            client_rect.right + origin.x, client_rect.bottom + origin.y});
    if (!area.empty())
        damaged(area);
}

std::unique_ptr<Display> open_display(DisplayKind kind, std::string* error)
{
    // This check only saves starting a backend; the compare-exchange below is what keeps a second
    // display out.
    if (open_one.load() != nullptr) {
        display_failed(error, "a display is already open");
        return nullptr;
    }
    std::unique_ptr<Display> display = start_backend(kind, error);
    if (!display)
        return nullptr;
    Display* expected = nullptr;
    // Another display was installed while this one started: the new one is destroyed on return
    // without touching the hooks.
    if (!open_one.compare_exchange_strong(expected, display.get())) {
        display_failed(error, "a display is already open");
        return nullptr;
    }
    set_display_events(display.get());
    // Tests keep the headless screen free of boxes: their hooks answer, else standard error.
    if (kind == DisplayKind::sdl)
        set_message_box_presenter(present_message_box);
    // Shows the whole surface once, so the backend starts with what the screen holds.
    display->present(Rect{0, 0, display->size().x, display->size().y});
    return display;
}

std::unique_ptr<Display> open_display(std::string* error)
{
    const std::optional<DisplayKind> kind = chosen_display_kind(error);
    if (!kind)
        return nullptr;
    // SDL2 chosen only because DISPLAY or WAYLAND_DISPLAY is set, not because MARVENTO_DISPLAY
    // asked for it.
    const bool guessed = *kind == DisplayKind::sdl && environment("MARVENTO_DISPLAY").empty();
    std::string reason;
    std::unique_ptr<Display> display = open_display(*kind, &reason);
    // A success, or the failure of an explicit choice, is returned as is, with the reason passed
    // on.
    if (display || !guessed) {
        if (!display)
            display_failed(error, reason);
        return display;
    }
    std::fprintf(stderr, "Marvento: no SDL2 window (%s); the screen stays in memory\n",
                 reason.c_str());
    // The headless backend writes its own reason to `error` if it also fails.
    return open_display(DisplayKind::headless, error);
}

Display* current_display()
{
    return open_one.load();
}

void hold_off_screen_saver()
{
    if (Display* display = open_one.load())
        display->hold_off_screen_saver();
}

} // namespace platform
