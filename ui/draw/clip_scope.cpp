/*
 * Pushes the clip on construction and pops it on destruction, so nested scopes unwind in reverse
 * order.
 */
#include "ui/draw/clip_scope.h"

namespace vestro {

ClipScope::ClipScope(Canvas& canvas, Point position, Size size) : canvas_(canvas)
{
    canvas_.push_clip(position, size);
}

ClipScope::~ClipScope()
{
    canvas_.pop_clip();
}

} // namespace vestro
