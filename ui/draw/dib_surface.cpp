/*
 * Wraps a 32-bit DIB section whose pixels can be written row by row or through an agg rendering
 * buffer, and copied onto a canvas with blit. A surface starts blank, as a copy of a canvas area,
 * or with a picture drawn into it with alpha. create_canvas returns a canvas that paints into the
 * same bitmap.
 */
#include "ui/draw/dib_surface.h"

#include "base/os/hdc_selector.h"
#include "platform/gdi/window_dc.h"
#include "ui/draw/picture.h"
#include "ui/draw/rs_canvas_impl.h"

#include <algorithm>

namespace vestro {

DibSurface::DibSurface(Size size)
{
    create(size);
}

DibSurface::DibSurface(Canvas& canvas, Point position, Size size)
{
    create(size);
    if (!is_valid())
        return;
    {
        const os::HDCSelector selector(canvas.dc(), bitmap_.get());
        platform::bit_blt(selector.memory_dc(), 0, 0, size_.x, size_.y, canvas.dc(), position.x,
                          position.y, platform::SRCCOPY);
    }
    // Sets the top byte, the alpha in the layout that to_pixel writes, to 255, so the copied area
    // reads as opaque whatever the blit left there.
    for (int y = 0; y < size_.y; ++y) {
        std::uint32_t* pixels = row(y);
        for (int x = 0; x < size_.x; ++x)
            pixels[x] |= 0xFF000000u;
    }
}

DibSurface::DibSurface(const Picture& picture, Size size)
{
    create(size);
    if (is_valid())
        picture.draw_with_alpha(*this);
}

void DibSurface::create(Size size)
{
    bitmap_.reset(platform::create_dib_section(size.x, size.y, &bits_));
    if (!is_valid())
        return;
    size_ = size;
    // rows_ is attached to the same memory, so agg drawing and row() see the same pixels.
    rows_.attach(reinterpret_cast<agg::int8u*>(bits_), unsigned(size.x), unsigned(size.y),
                 stride());
}

std::uint32_t* DibSurface::row(int y)
{
    // Rows are width pixels apart, so at width 10 row 2 starts 20 pixels in; a row outside 0 to
    // height-1 gives nullptr.
    return y >= 0 && y < size_.y ? bits_ + std::size_t(y) * std::size_t(size_.x) : nullptr;
}

const std::uint32_t* DibSurface::row(int y) const
{
    return y >= 0 && y < size_.y ? bits_ + std::size_t(y) * std::size_t(size_.x) : nullptr;
}

void DibSurface::fill(const Color& color)
{
    std::fill_n(bits_, std::size_t(size_.x) * std::size_t(size_.y), to_pixel(color));
}

void DibSurface::blit(Canvas& canvas, Point position) const
{
    if (!is_valid())
        return;
    const os::HDCSelector selector(canvas.dc(), bitmap_.get());
    platform::bit_blt(canvas.dc(), position.x, position.y, size_.x, size_.y, selector.memory_dc(),
                      0, 0, platform::SRCCOPY);
}

std::unique_ptr<CanvasImpl> DibSurface::create_canvas()
{
    const platform::WindowDc screen(0);
    return std::make_unique<RSCanvasImpl>(screen.get(), bitmap_.get(), size_);
}

} // namespace vestro
