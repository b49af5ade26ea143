#pragma once

// A canvas that draws into a bitmap: a memory DC compatible with a reference DC, with the bitmap
// selected for the canvas's life. It must end before the bitmap is deleted.

#include "base/os/hdc_selector.h"
#include "ui/draw/canvas.h"

namespace vestro {

class RSCanvasImpl : public CanvasImpl, public os::HDCSelector {
public:
    // Canvas over (0, 0, size); a bitmap that cannot be selected ends the process (Gluck).
    RSCanvasImpl(platform::DcHandle reference_dc, platform::GdiObject bitmap, Size size);
};

} // namespace vestro
