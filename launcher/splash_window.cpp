/*
 * Shows a bitmap in a centred popup window and closes it on a timer, or sooner once the main
 * program's window appears. show registers the class, loads the bitmap, sizes and creates the
 * window, and stores this object in the window's user data. It then starts two timers. The static
 * window_proc finds the object again through that user data and sends paint and timer messages on
 * to it. The object's lifetime and the user data decide whether destruction ends the launcher's
 * message loop.
 */
#include "launcher/splash_window.h"

#include "base/os/hdc_selector.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "platform/gdi/paint_dc.h"
#include "platform/gdi/window_dc.h"
#include "platform/image/dib_file.h"
#include "platform/window/message.h"

SplashWindow::SplashWindow(std::u16string main_class) : main_class_(std::move(main_class))
{}

SplashWindow::~SplashWindow()
{
    if (platform::is_window(window_)) {
        // The user data is cleared before destroy_window, so window_proc sees a null object in
        // WM_DESTROY and does not post the quit message.
        platform::set_window_user_data(window_, 0);
        platform::destroy_window(window_);
    }
    // Runs even when no window was made, so a failed show still leaves the class unregistered.
    platform::unregister_class(class_name);
}

bool SplashWindow::show(int show_command)
{
    if (!register_splash_class()) {
        os::log() << u"SplashWindow::show: the class could not be registered\n";
        return false;
    }
    load_bitmap();
    const platform::Rect place = centred_on_screen();
    platform::CreateInfo info;
    info.class_name = class_name;
    info.title = title;
    info.style = platform::WS_POPUP;
    info.x = place.left;
    info.y = place.top;
    info.width = place.right - place.left;
    info.height = place.bottom - place.top;
    window_ = platform::create_window(info);
    if (window_ == 0) {
        os::log() << u"SplashWindow::show: the window could not be created\n";
        return false;
    }
    // Set only after create_window returns. Paint messages that arrive before this point find null
    // and are only validated.
    platform::set_window_user_data(window_, reinterpret_cast<std::intptr_t>(this));
    platform::show_window(window_, show_command);
    platform::update_window(window_);
    // Both timers repeat. The close timer ends the splash after close_period_ms whatever happens,
    // and the watch timer checks for the main window every watch_period_ms.
    platform::set_timer(window_, close_timer, close_period_ms);
    platform::set_timer(window_, watch_timer, watch_period_ms);
    return true;
}

bool SplashWindow::register_splash_class()
{
    platform::WindowClass splash_class;
    splash_class.name = class_name;
    splash_class.procedure = &SplashWindow::window_proc;
    splash_class.style = platform::CS_HREDRAW | platform::CS_VREDRAW;
    return platform::register_class(splash_class);
}

// A missing or unreadable bitmap leaves a splash of size 0: the timers still close it.
void SplashWindow::load_bitmap()
{
    bitmap_ = platform::load_dib_file(os::expand_path(bitmap_path));
    platform::BitmapInfo info;
    // When the file is missing or get_bitmap_info fails, width_ and height_ stay 0.
    if (bitmap_ && platform::get_bitmap_info(bitmap_.get(), &info)) {
        width_ = info.width;
        height_ = info.height;
    }
}

platform::Rect SplashWindow::centred_on_screen() const
{
    const platform::WindowDc screen(0);
    const int screen_width = platform::get_device_caps(screen.get(), platform::HORZRES);
    const int screen_height = platform::get_device_caps(screen.get(), platform::VERTRES);
    // For example, a 240x320 screen with a 200x100 bitmap gives x = 20 and y = 110. A 0x0 bitmap
    // gives a zero-size window at the screen's centre.
    const int x = (screen_width - width_) / 2;
    const int y = (screen_height - height_) / 2;
    return platform::Rect{x, y, x + width_, y + height_};
}

void SplashWindow::paint()
{
    const platform::PaintDc paint(window_);
    const os::HDCSelector selector(paint.get(), bitmap_.get());
    // The blit happens only when the selector produced a memory DC. Otherwise the paint DC is
    // simply released, which still validates the window.
    if (selector.memory_dc() != platform::DcHandle::none) {
        platform::bit_blt(paint.get(), 0, 0, width_, height_, selector.memory_dc(), 0, 0,
                          platform::SRCCOPY);
    }
}

void SplashWindow::on_timer(std::uintptr_t id)
{
    // The close timer posts WM_CLOSE without a check. The watch timer posts it only once
    // find_window finds a window of main_class_.
    if (id == close_timer || (id == watch_timer && platform::find_window(main_class_) != 0)) {
        platform::post_message(window_, platform::WM_CLOSE, 0, 0);
    }
}

platform::LResult SplashWindow::window_proc(platform::WindowHandle window, std::uint32_t message,
                                            platform::WParam wparam, platform::LParam lparam)
{
    auto* splash = reinterpret_cast<SplashWindow*>(platform::get_window_user_data(window));
    switch (message) {
    case platform::WM_PAINT:
        if (splash != nullptr) {
            splash->paint();
        } else {
            // Validating the window keeps it from receiving WM_PAINT again and again when no
            // object is attached.
            platform::validate_rect(window, nullptr);
        }
        return 0;
    case platform::WM_TIMER:
        if (splash != nullptr) {
            // Only the low 16 bits of wparam are compared with the timer ids. Ids 1 and 2 pass
            // through unchanged.
            splash->on_timer(wparam & 0xFFFF);
        }
        return 0;
    case platform::WM_DESTROY:
        // The splash closed by itself ends the launcher's loop; one destroyed by its owner
        // (user data already cleared) leaves the queue alone.
        if (splash != nullptr) {
            platform::post_quit_message(0);
        }
        return 0;
    default:
        return platform::default_window_proc(window, message, wparam, lparam);
    }
}
