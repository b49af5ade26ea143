#pragma once

// The launcher's splash: the bitmap "%app_path%/splash.bmp" in a popup window centred on the
// screen, shown while the main program loads. It closes itself after 20 seconds, or within a
// second of the main program's window appearing; its destruction ends the launcher's message
// loop.

#include <string>

#include "platform/gdi/gdi_owner.h"
#include "platform/window/window.h"

class SplashWindow {
public:
    static constexpr const char16_t* class_name = u"MarventoCommands";
    static constexpr const char16_t* title = u"Marvento";
    static constexpr const char16_t* bitmap_path = u"%app_path%/splash.bmp";
    static constexpr std::uintptr_t close_timer = 1;
    static constexpr std::uint32_t close_period_ms = 20000;
    static constexpr std::uintptr_t watch_timer = 2;
    static constexpr std::uint32_t watch_period_ms = 1000;

    // `main_class` is the window class whose appearance closes the splash.
    explicit SplashWindow(std::u16string main_class);
    ~SplashWindow();
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    // Registers the class, loads the bitmap, creates, shows and paints the window and starts
    // both timers. False when the class or the window cannot be made: then there is no splash.
    bool show(int show_command);

    platform::WindowHandle window() const { return window_; }

private:
    static platform::LResult window_proc(platform::WindowHandle window, std::uint32_t message,
                                         platform::WParam wparam, platform::LParam lparam);
    static bool register_splash_class();

    void load_bitmap();
    platform::Rect centred_on_screen() const;
    void paint();
    void on_timer(std::uintptr_t id);

    std::u16string main_class_;
    platform::GdiOwner bitmap_;
    int width_ = 0;
    int height_ = 0;
    platform::WindowHandle window_ = 0;
};
