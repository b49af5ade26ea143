#pragma once

// A canvas over a compatible bitmap, like a form's back buffer, with its pixels open to the
// test.

#include <cstdint>
#include <memory>

#include "platform/gdi/gdi.h"
#include "ui/draw/canvas.h"
#include "ui/draw/geometry.h"
#include "ui/draw/rs_canvas_impl.h"

class BackBuffer {
public:
    // Opaque black, as a new compatible bitmap is.
    BackBuffer(int width, int height)
        : screen_(platform::get_dc(0)),
          bitmap_(platform::create_compatible_bitmap(screen_, width, height)),
          canvas_(
              std::make_unique<vestro::RSCanvasImpl>(screen_, bitmap_, vestro::Size{width, height}))
    {}
    // Filled with the colour 0xRRGGBB, opaque.
    BackBuffer(int width, int height, std::uint32_t color) : BackBuffer(width, height)
    {
        pixels().fill(color | 0xFF000000u);
    }
    ~BackBuffer()
    {
        canvas_ = vestro::Canvas(nullptr);
        platform::delete_object(bitmap_);
        platform::release_dc(0, screen_);
    }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    vestro::Canvas& canvas() { return canvas_; }
    platform::Surface& pixels() { return *platform::bitmap_surface(bitmap_); }
    // The colour at (x, y) as 0xRRGGBB.
    std::uint32_t at(int x, int y) { return pixels().pixel(x, y) & 0xFFFFFFu; }

private:
    platform::DcHandle screen_;
    platform::GdiObject bitmap_;
    vestro::Canvas canvas_;
};
