#pragma once

// The display in a real SDL2 window on the host's desktop, showing the device screen 1:1 through
// a streaming texture. The mouse is the stylus (moves count only while the left button is
// down, as a stylus touches the screen), the keyboard the keypad; closing the window sends
// WM_CLOSE to the active top-level window, or ends the message loop when there is none.
//
// SDL wants its video calls on one thread: the display is made, pumped and destroyed on the
// UI thread. It installs itself as that thread's input poll (message.h), so the message calls
// take the host's events and show the damage at every look at the queue. A tap or key made
// while the UI thread was busy is read only then, so its input carries the time the host's
// window system stamped on it (detail/host_event_clock.h), or the time it was read on a host
// that stamps none.

#include "platform/display/detail/host_event_clock.h"
#include "platform/display/display.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace platform {

class SdlDisplay : public Display {
public:
    // Opens SDL2's video and the window; nothing, with the reason, when it cannot.
    static std::unique_ptr<SdlDisplay> start(Point size, std::string* error);
    ~SdlDisplay() override;

    DisplayKind kind() const override { return DisplayKind::sdl; }
    void present(const Rect& area) override;
    void pump() override;
    void hold_off_screen_saver() override;
    Surface shown() const override;

    // Where the window's screen lies on the host's desktop.
    Point window_position() const;

protected:
    void damaged(const Rect& area) override;

private:
    explicit SdlDisplay(Point size);
    bool open(std::string* error);
    void show_texture() const;
    void present_pending();
    void ask_host_time();
    void note_host_event(const SDL_Event& event);
    std::uint32_t given_at() const;
    void handle(const SDL_Event& event);
    void handle_pointer(const SDL_Event& event);
    void handle_key(const SDL_Event& event);
    void handle_text(const SDL_Event& event);
    void lift_stylus();

    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool stylus_down_ = false;
    Point stylus_at_;
    char16_t carried_ = 0;          // character of the last key pressed, not yet seen as text
    std::uint64_t held_off_at_ = 0; // when the screen saver was last held off
    detail::HostEventClock host_clock_;
    std::uint64_t host_asked_at_ = 0;
    std::optional<std::uint32_t> given_at_; // tick count of the host event being handled
    std::thread::id owner_;
    std::mutex damage_mutex_;
    Rect damage_; // screen area waiting to be shown; empty when none
};

} // namespace platform
