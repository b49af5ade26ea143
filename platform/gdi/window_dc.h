#pragma once

// A DC over a window's client area (or, for window 0, the screen) for the length of a scope:
// the window DC is released when the owner ends, which also tells the display backend what was
// drawn through it.

#include "platform/gdi/gdi.h"

#include <utility>

namespace platform {

class WindowDc {
public:
    explicit WindowDc(WindowHandle window) : window_(window), dc_(get_dc(window)) {}
    ~WindowDc() { release(); }
    WindowDc(WindowDc&& other) noexcept
        : window_(other.window_), dc_(std::exchange(other.dc_, DcHandle::none))
    {}
    WindowDc& operator=(WindowDc&& other) noexcept
    {
        if (this != &other) {
            release();
            window_ = other.window_;
            dc_ = std::exchange(other.dc_, DcHandle::none);
        }
        return *this;
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    // None when the window does not exist.
    DcHandle get() const { return dc_; }
    explicit operator bool() const { return dc_ != DcHandle::none; }

private:
    void release()
    {
        if (dc_ != DcHandle::none)
            release_dc(window_, std::exchange(dc_, DcHandle::none));
    }

    WindowHandle window_;
    DcHandle dc_;
};

} // namespace platform
