/*
 * Emplaces the memory DC before the selection, which needs the DC's handle; with no bitmap both
 * stay empty.
 */
#include "base/os/hdc_selector.h"

#include "base/fatal/gluck.h"

namespace os {

HDCSelector::HDCSelector(platform::DcHandle dc, platform::GdiObject bitmap)
{
    if (bitmap == platform::GdiObject::none)
        return;
    memory_dc_.emplace(dc);
    selection_.emplace(memory_dc_->get(), bitmap);
    if (!*selection_)
        Gluck(u"HDCSelector::HDCSelector", u"Failed to select bitmap into context");
}

} // namespace os
