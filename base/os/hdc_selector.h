#pragma once

// A memory device context with a bitmap selected into it for the length of a scope, so that no
// path leaks the context or leaves the bitmap selected.

#include "platform/gdi/gdi.h"
#include "platform/gdi/memory_dc.h"
#include "platform/gdi/selected_object.h"

#include <optional>

namespace os {

class HDCSelector {
public:
    // With no bitmap nothing is created. Otherwise a memory DC compatible with `dc` holding
    // `bitmap`; a bitmap that cannot be selected (already selected elsewhere) is a programming
    // error and ends the process through Gluck.
    HDCSelector(platform::DcHandle dc, platform::GdiObject bitmap);
    HDCSelector(const HDCSelector&) = delete;
    HDCSelector& operator=(const HDCSelector&) = delete;

    // None when no bitmap was given.
    platform::DcHandle memory_dc() const
    {
        return memory_dc_ ? memory_dc_->get() : platform::DcHandle::none;
    }

private:
    // Declared in this order so that the previous bitmap is selected back before the DC goes.
    std::optional<platform::MemoryDc> memory_dc_;
    std::optional<platform::SelectedObject> selection_;
};

} // namespace os
