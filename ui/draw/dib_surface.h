#pragma once

// A 32-bit top-down off-screen surface whose rows are open to direct writes: pixels four bytes
// each in memory order blue, green, red, alpha, rows top to bottom, stride 4 x width. Its rows
// are an AGG rendering buffer, so vector renderers write them directly.

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_owner.h"
#include "ui/draw/canvas.h"
#include "ui/draw/color.h"
#include "ui/draw/geometry.h"

#include <agg_rendering_buffer.h>

#include <cstdint>
#include <memory>

namespace vestro {

class Picture;

class DibSurface {
public:
    // A surface of `size`, every byte 0. When the DIB section cannot be made (a side 0 or less,
    // or too large) the surface has no bitmap and no rows: `is_valid` is false and nothing
    // writes it.
    explicit DibSurface(Size size);
    // A copy of the canvas at `position`, of `size`, with every alpha byte then 0xFF.
    DibSurface(Canvas& canvas, Point position, Size size);
    // The picture drawn into a surface of `size`, with alpha.
    DibSurface(const Picture& picture, Size size);
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    bool is_valid() const { return bool(bitmap_); }
    Size size() const { return size_; }
    int stride() const { return size_.x * 4; }
    platform::GdiObject bitmap() const { return bitmap_.get(); }

    // The rows; empty (no rows) when the surface is not valid.
    agg::rendering_buffer& rows() { return rows_; }
    std::uint32_t* row(int y);
    const std::uint32_t* row(int y) const;

    // Every pixel: the colour's bytes blue, green, red, alpha.
    void fill(const Color& color);
    // Copies the whole surface to the canvas at `position` (SRCCOPY).
    void blit(Canvas& canvas, Point position) const;
    // A canvas drawing into this surface; it must end before the surface.
    std::unique_ptr<CanvasImpl> create_canvas();

private:
    void create(Size size);

    platform::GdiOwner bitmap_;
    std::uint32_t* bits_ = nullptr;
    agg::rendering_buffer rows_;
    Size size_;
};

} // namespace vestro
