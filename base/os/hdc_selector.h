#pragma once

// A memory device context with a bitmap selected into it for the length of a scope, so that no
// path leaks the context or leaves the bitmap selected.

#include "platform/gdi/gdi.h"

namespace os {

class HDCSelector {
public:
    // With no bitmap nothing is created. Otherwise a memory DC compatible with `dc` holding
    // `bitmap`; a bitmap that cannot be selected (already selected elsewhere) is a programming
    // error and ends the process through Gluck.
    HDCSelector(platform::DcHandle dc, platform::GdiObject bitmap);
    // Selects the previous bitmap back and deletes the memory DC.
    ~HDCSelector();
    HDCSelector(const HDCSelector&) = delete;
    HDCSelector& operator=(const HDCSelector&) = delete;

    // None when no bitmap was given.
    platform::DcHandle memory_dc() const { return memory_dc_; }

private:
    platform::DcHandle memory_dc_ = platform::DcHandle::none;
    platform::GdiObject previous_ = platform::GdiObject::none;
};

} // namespace os
