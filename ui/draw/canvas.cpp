/*
 * Keeps a stack of clip rectangles for a DC it does not own and applies the top one to the DC
 * after every change.
 */
#include "ui/draw/canvas.h"

#include "platform/gdi/gdi_owner.h"

namespace vestro {

CanvasImpl::CanvasImpl(platform::DcHandle dc, Point origin, Size size)
{
    attach(dc, origin, size);
}

void CanvasImpl::attach(platform::DcHandle dc, Point origin, Size size)
{
    dc_ = dc;
    clips_.assign(1, make_rect(origin, size));
    apply_clip();
}

void CanvasImpl::push_clip(Point position, Size size)
{
    // Example: with a clip of (0,0)-(100,100), pushing (50,50) with size (100,100) gives
    // (50,50)-(100,100).
    clips_.push_back(intersect_rects(clip(), make_rect(position, size)));
    apply_clip();
}

void CanvasImpl::pop_clip()
{
    // The bottom entry is never popped, and the clip is reapplied even then.
    if (clips_.size() > 1)
        clips_.pop_back();
    apply_clip();
}

void CanvasImpl::fill_rect(Point position, Size size, const Color& color)
{
    const platform::GdiOwner brush(platform::create_solid_brush(to_colorref(color)));
    platform::fill_rect(dc_, to_platform(make_rect(position, size)), brush.get());
}

// The DC's clip becomes exactly the top of the stack, whatever it held before.
void CanvasImpl::apply_clip()
{
    // Clearing first is needed: intersecting alone would narrow the old clip further, so a pop
    // could never widen it back.
    platform::select_clip_rgn(dc_, nullptr);
    platform::intersect_clip_rect(dc_, to_platform(clip()));
}

Canvas::Canvas(std::unique_ptr<CanvasImpl> impl) : impl_(std::move(impl))
{}

} // namespace vestro
