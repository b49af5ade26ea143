#pragma once

// The shell's own modal loops that run for a window (a popup menu, a drop-down, a message box)
// are owned loops: closing the window they run for, or a window that owns it, ends them at once
// with no choice made, so that a form closed meanwhile (the program's shutdown closing every
// form) is never left waiting behind a menu or a box. The loop looks at `ended` after each
// message it dispatched; the close comes through one of those messages.
//
//   OwnedLoop open(owner);
//   while (!chosen && !open.ended()) { get, dispatch }
//   ...
//   OwnedLoop::end_loops_of(form_window);   // from the form's close
//
// UI thread only.

#include "platform/window/window_types.h"

namespace platform {

class OwnedLoop {
public:
    // A loop run for `owner` (0 for none: only its own end ends it).
    explicit OwnedLoop(WindowHandle owner);
    ~OwnedLoop();
    OwnedLoop(const OwnedLoop&) = delete;
    OwnedLoop& operator=(const OwnedLoop&) = delete;

    bool ended() const { return ended_; }

    // Ends every open loop run for the window or for a window it owns.
    static void end_loops_of(WindowHandle window);

private:
    bool runs_for(WindowHandle window) const;

    WindowHandle owner_;
    bool ended_ = false;
};

} // namespace platform
