#pragma once

// A small screen for the display tests: two overlapping top-level windows that paint
// themselves through the drawing layer (fills, a line and a row of single pixels), and a log of
// the input they were given.

#include "platform/window/window_types.h"

#include <vector>

struct DisplayScene {
    platform::WindowHandle back = 0;  // (20, 30) 120x90, below
    platform::WindowHandle front = 0; // (90, 80) 100x140, above, active

    // Clears the screen, creates both windows and paints them (every waiting message is
    // dispatched).
    static DisplayScene build();
    void destroy() const;

    // Input messages the scene's windows received, in order.
    static std::vector<platform::Message>& input();
};

// Dispatches every message waiting for this thread (translating keys), then returns; true
// when WM_QUIT was among them.
bool dispatch_waiting_messages();
