/*
 * Builds a canvas over a memory DC that holds the given bitmap selected, starting at (0, 0).
 */
#include "ui/draw/rs_canvas_impl.h"

namespace vestro {

RSCanvasImpl::RSCanvasImpl(platform::DcHandle reference_dc, platform::GdiObject bitmap, Size size)
    : HDCSelector(reference_dc, bitmap)
{
    attach(memory_dc(), Point{0, 0}, size);
}

} // namespace vestro
