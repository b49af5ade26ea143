#pragma once

// A participant in the message stream of one native window. Any number of participants may
// attach to a window: its procedure is replaced once by a shared one that offers every message
// to every participant, the last attached first, and falls back to the window's previous
// procedure when none of them handled it. A participant that handles a message clears
// `call_default`; its result is then the message's result (when several do, the earliest
// attached wins). At WM_DESTROY every participant is detached and the previous procedure comes
// back.
//
// The chain is walked over a copy taken when the message arrives; a participant that detaches
// (or is destroyed) while the walk runs is not called any more.
//
// UI thread only.

#include "platform/window/window_types.h"

#include <cstdint>

namespace vestro {

class ControlSubclass {
public:
    ControlSubclass() = default;
    virtual ~ControlSubclass();
    ControlSubclass(const ControlSubclass&) = delete;
    ControlSubclass& operator=(const ControlSubclass&) = delete;

    // Default: not handled (result 0, `call_default` left set).
    virtual platform::LResult on_message(std::uint32_t message, platform::WParam wparam,
                                         platform::LParam lparam, bool& call_default);

    // One window at a time.
    void attach(platform::WindowHandle window);
    void detach();
    platform::WindowHandle hwnd() const { return hwnd_; }

    // The shared procedure that attached windows run.
    static platform::LResult shared_procedure(platform::WindowHandle window, std::uint32_t message,
                                              platform::WParam wparam, platform::LParam lparam);

private:
    platform::WindowHandle hwnd_ = 0;
};

} // namespace vestro
