#include "base/os/hdc_selector.h"

#include "base/fatal/gluck.h"

namespace os {

HDCSelector::HDCSelector(platform::DcHandle dc, platform::GdiObject bitmap)
{
    if (bitmap == platform::GdiObject::none)
        return;
    memory_dc_ = platform::create_compatible_dc(dc);
    previous_ = platform::select_object(memory_dc_, bitmap);
    if (previous_ == platform::GdiObject::none)
        Gluck(u"HDCSelector::HDCSelector", u"Failed to select bitmap into context");
}

HDCSelector::~HDCSelector()
{
    if (memory_dc_ == platform::DcHandle::none)
        return;
    platform::select_object(memory_dc_, previous_);
    platform::delete_dc(memory_dc_);
}

} // namespace os
