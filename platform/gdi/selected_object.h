#pragma once

// A bitmap, pen or brush selected into a DC for the length of a scope; the object the DC held
// before is selected back when the scope ends, so that the object may then be deleted and the
// DC is left as it was found.

#include "platform/gdi/gdi.h"

#include <utility>

namespace platform {

class SelectedObject {
public:
    // Nothing is selected (and nothing restored) when `object` is none or cannot be selected;
    // `selected()` tells which.
    SelectedObject(DcHandle dc, GdiObject object)
        : dc_(dc),
          previous_(object == GdiObject::none ? GdiObject::none : select_object(dc, object))
    {}
    ~SelectedObject() { restore(); }
    SelectedObject(SelectedObject&& other) noexcept
        : dc_(other.dc_), previous_(std::exchange(other.previous_, GdiObject::none))
    {}
    SelectedObject& operator=(SelectedObject&& other) noexcept
    {
        if (this != &other) {
            restore();
            dc_ = other.dc_;
            previous_ = std::exchange(other.previous_, GdiObject::none);
        }
        return *this;
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    bool selected() const { return previous_ != GdiObject::none; }
    explicit operator bool() const { return selected(); }

private:
    void restore()
    {
        if (previous_ != GdiObject::none)
            select_object(dc_, std::exchange(previous_, GdiObject::none));
    }

    DcHandle dc_;
    GdiObject previous_;
};

} // namespace platform
