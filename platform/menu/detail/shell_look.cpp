/*
 * Fills and frames rectangles in one solid colour for the shell's own drawing.
 */
#include "platform/menu/detail/shell_look.h"

#include "platform/gdi/gdi_owner.h"

namespace platform::detail {

void fill_solid(DcHandle dc, const Rect& rect, ColorRef color)
{
    // A new brush for every fill, held by the GdiOwner for the length of this call.
    const GdiOwner brush(create_solid_brush(color));
    fill_rect(dc, rect, brush.get());
}

void frame_solid(DcHandle dc, const Rect& rect, ColorRef color)
{
    // Four one-pixel strips along the inside edges; the corners are painted twice.
    fill_solid(dc, Rect{rect.left, rect.top, rect.right, rect.top + 1}, color);
    fill_solid(dc, Rect{rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
    fill_solid(dc, Rect{rect.left, rect.top, rect.left + 1, rect.bottom}, color);
    fill_solid(dc, Rect{rect.right - 1, rect.top, rect.right, rect.bottom}, color);
}

} // namespace platform::detail
