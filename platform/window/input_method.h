#pragma once

// The input method's composed text. A display backend (or a test) hands over a finished
// composition with `inject_composition_result`: the window that keys go to (the focus window,
// else the active one, never one that a modal box or form disabled) gets WM_IME_COMPOSITION
// with GCS_RESULTSTR in lparam, and its input context holds the text until the default window
// procedure takes that message: a window reads the result while it handles the message and
// then lets the default procedure run, which drops it and does nothing more (no characters
// follow).
//
// `InputContext` is the context of a window for the length of a scope. UI thread.

#include "platform/window/window_types.h"

#include <string>

namespace platform {

inline constexpr LParam GCS_COMPSTR = 0x0008;
inline constexpr LParam GCS_RESULTSTR = 0x0800;

// Queues the composed text for the window that takes keys now; false when there is none or
// the text is empty.
bool inject_composition_result(std::u16string text);

class InputContext {
public:
    explicit InputContext(WindowHandle window) : window_(window) {}

    // The finished composition of the WM_IME_COMPOSITION being handled (GCS_RESULTSTR); empty
    // when none waits for the window.
    std::u16string result_string() const;

private:
    WindowHandle window_;
};

namespace detail {
// The default window procedure's part: the oldest result of the window is done with.
void drop_composition_result(WindowHandle window);
} // namespace detail

} // namespace platform
