#pragma once

// The painting of a window's update area for the length of a scope: the update area is taken
// when the owner is made and painting ends (the display backend is told) when it ends.

#include "platform/gdi/gdi.h"

#include <utility>

namespace platform {

class PaintDc {
public:
    explicit PaintDc(WindowHandle window)
        : window_(window), dc_(begin_paint_dc(window, &info_)), painting_(true)
    {}
    ~PaintDc() { end(); }
    PaintDc(PaintDc&& other) noexcept
        : window_(other.window_), info_(other.info_), dc_(std::exchange(other.dc_, DcHandle::none)),
          painting_(std::exchange(other.painting_, false))
    {}
    PaintDc& operator=(PaintDc&& other) noexcept
    {
        if (this != &other) {
            end();
            window_ = other.window_;
            info_ = other.info_;
            dc_ = std::exchange(other.dc_, DcHandle::none);
            painting_ = std::exchange(other.painting_, false);
        }
        return *this;
    }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;

    // None when the window does not exist; the paint info is taken all the same.
    DcHandle get() const { return dc_; }
    const PaintInfo& info() const { return info_; }
    explicit operator bool() const { return dc_ != DcHandle::none; }

private:
    // The paint was begun even when no DC could be made, so it is ended in either case.
    void end()
    {
        if (std::exchange(painting_, false))
            end_paint_dc(window_, info_, std::exchange(dc_, DcHandle::none));
    }

    WindowHandle window_;
    PaintInfo info_;
    DcHandle dc_;
    bool painting_;
};

} // namespace platform
