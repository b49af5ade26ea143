#include "platform/gdi/surface.h"

#include <algorithm>

namespace platform {

Surface::Surface(int width, int height)
{
    if (width <= 0 || height <= 0 || width > max_surface_side || height > max_surface_side)
        return;
    width_ = width;
    height_ = height;
    pixels_.assign(std::size_t(width) * std::size_t(height), 0);
}

void Surface::fill(std::uint32_t value)
{
    std::fill(pixels_.begin(), pixels_.end(), value);
}

} // namespace platform
