#pragma once

// Narrows a canvas's clip for the length of a scope.

#include "ui/draw/canvas.h"

namespace vestro {

class ClipScope {
public:
    ClipScope(Canvas& canvas, Point position, Size size);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    Canvas& canvas_;
};

} // namespace vestro
