/*
 * The constructors check the sides, and for supplied pixels the count, and leave the default 0 by
 * 0 surface on any failure rather than throwing.
 */
#include "platform/gdi/surface.h"

#include <algorithm>
#include <utility>

namespace platform {

Surface::Surface(int width, int height)
{
    if (width <= 0 || height <= 0 || width > max_surface_side || height > max_surface_side)
        return;
    width_ = width;
    height_ = height;
    // Both sides are at most 10000, so the product, at most 10^8, fits size_t.
    pixels_.assign(std::size_t(width) * std::size_t(height), 0);
}

Surface::Surface(int width, int height, std::vector<std::uint32_t> pixels)
{
    if (width <= 0 || height <= 0 || width > max_surface_side || height > max_surface_side ||
        pixels.size() != std::size_t(width) * std::size_t(height))
        return;
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
}

void Surface::fill(std::uint32_t value)
{
    // On an empty surface there is nothing to fill.
    std::fill(pixels_.begin(), pixels_.end(), value);
}

} // namespace platform
