#pragma once

// Ends the program when it is interrupted (SIGINT, SIGTERM, SIGHUP) the way the main form's
// "Exit" does: every open form is closed, the innermost dialog first, so the main loop returns
// and the ordinary shutdown saves the settings and exports today's track. Attached to the main
// form's window, it takes the one message the signal watcher posts there.
//
//   SignalExit exit_on_signal(main_form.window());
//   signals.deliver_to(main_form.window(), SignalExit::message);
//
// UI thread only.

#include <cstdint>

#include "platform/window/window_types.h"
#include "ui/form/control_subclass.h"

class SignalExit : public vestro::ControlSubclass {
public:
    // What the watcher posts; wparam carries the signal number.
    static constexpr std::uint32_t message = platform::WM_USER + 40;

    explicit SignalExit(platform::WindowHandle main_window);

    platform::LResult on_message(std::uint32_t message, platform::WParam wparam,
                                 platform::LParam lparam, bool& call_default) override;
};
