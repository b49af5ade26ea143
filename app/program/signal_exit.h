#pragma once

// Ends the program when it is interrupted (SIGINT, SIGTERM, SIGHUP), or when the user closes
// its window, the way the main form's "Exit" does: every open form is closed, the innermost
// dialog first (an open menu or box ends with them), so the main loop returns and the ordinary
// shutdown saves the settings and exports today's track. Attached to the main form's window,
// it takes the one message the signal watcher posts there and the display's close requests.
//
//   SignalExit exit_on_signal(main_form.window());
//   signals.deliver_to(main_form.window(), SignalExit::message);
//   display.deliver_close_request_to(main_form.window(), SignalExit::close_message);
//
// UI thread only.

#include <cstdint>

#include "platform/window/window_types.h"
#include "ui/form/control_subclass.h"

class SignalExit : public vestro::ControlSubclass {
public:
    // What the watcher posts; wparam carries the signal number.
    static constexpr std::uint32_t message = platform::WM_USER + 40;
    // What the display posts when the user closes the window.
    static constexpr std::uint32_t close_message = platform::WM_USER + 41;

    explicit SignalExit(platform::WindowHandle main_window);

    platform::LResult on_message(std::uint32_t message, platform::WParam wparam,
                                 platform::LParam lparam, bool& call_default) override;

    // The user closed the window: someone is there, as at the menu's Exit, to hear of an
    // archive that could not be written.
    bool close_requested() const { return close_requested_; }

private:
    static void close_every_form();

    bool close_requested_ = false;
};
