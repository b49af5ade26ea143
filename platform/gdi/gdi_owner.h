#pragma once

// Owns one bitmap, pen or brush and deletes it when the owner ends or is reset. Owners must end
// after the scopes that select their object into a DC (SelectedObject), since a selected object
// cannot be deleted.

#include "platform/gdi/gdi.h"

#include <utility>

namespace platform {

class GdiOwner {
public:
    GdiOwner() = default;
    explicit GdiOwner(GdiObject object) : object_(object) {}
    ~GdiOwner() { reset(); }
    GdiOwner(GdiOwner&& other) noexcept : object_(other.release()) {}
    GdiOwner& operator=(GdiOwner&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    GdiOwner(const GdiOwner&) = delete;
    GdiOwner& operator=(const GdiOwner&) = delete;

    GdiObject get() const { return object_; }
    explicit operator bool() const { return object_ != GdiObject::none; }

    // Gives the object up without deleting it.
    GdiObject release() { return std::exchange(object_, GdiObject::none); }
    // Deletes the object held and takes `object` instead.
    void reset(GdiObject object = GdiObject::none)
    {
        const GdiObject old = std::exchange(object_, object);
        if (old != GdiObject::none && old != object)
            delete_object(old);
    }

private:
    GdiObject object_ = GdiObject::none;
};

} // namespace platform
