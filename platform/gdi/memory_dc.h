#pragma once

// A memory DC (holding the stock bitmap until something else is selected) deleted when its
// owner ends. Whatever is selected into it then is free again; select the previous objects back
// first (SelectedObject) so that nothing is left pointing at it.

#include "platform/gdi/gdi.h"

#include <utility>

namespace platform {

class MemoryDc {
public:
    // `reference` may be none (the screen) or any DC.
    explicit MemoryDc(DcHandle reference) : dc_(create_compatible_dc(reference)) {}
    ~MemoryDc() { release(); }
    MemoryDc(MemoryDc&& other) noexcept : dc_(std::exchange(other.dc_, DcHandle::none)) {}
    MemoryDc& operator=(MemoryDc&& other) noexcept
    {
        if (this != &other) {
            release();
            dc_ = std::exchange(other.dc_, DcHandle::none);
        }
        return *this;
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    // None when the reference DC does not exist.
    DcHandle get() const { return dc_; }
    explicit operator bool() const { return dc_ != DcHandle::none; }

private:
    void release()
    {
        if (dc_ != DcHandle::none)
            delete_dc(std::exchange(dc_, DcHandle::none));
    }

    DcHandle dc_;
};

} // namespace platform
