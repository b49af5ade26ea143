#pragma once

// A 32-bit pixel surface: rows top to bottom, each pixel four bytes in memory order blue,
// green, red, alpha (as a 32-bit number on this little-endian machine: 0xAARRGGBB).
// Everything that holds pixels stands on it: the screen, bitmaps and DIB sections, decoded
// pictures, rendered glyphs, screenshots.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The largest side a surface may have; decoders refuse larger images before allocating.
inline constexpr int max_surface_side = 10000;

// Packs bytes into the pixel number.
constexpr std::uint32_t bgra(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                             std::uint8_t alpha)
{
    return std::uint32_t(alpha) << 24 | std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | blue;
}
constexpr std::uint8_t red_of(std::uint32_t pixel)
{
    return std::uint8_t(pixel >> 16);
}
constexpr std::uint8_t green_of(std::uint32_t pixel)
{
    return std::uint8_t(pixel >> 8);
}
constexpr std::uint8_t blue_of(std::uint32_t pixel)
{
    return std::uint8_t(pixel);
}
constexpr std::uint8_t alpha_of(std::uint32_t pixel)
{
    return std::uint8_t(pixel >> 24);
}

class Surface {
public:
    Surface() = default;
    // All pixels 0. A side of 0 or less, or above max_surface_side, gives the empty surface.
    Surface(int width, int height);
    // Takes the pixels, rows top to bottom; the empty surface when the sides are out of range
    // as above or the count is not width times height.
    Surface(int width, int height, std::vector<std::uint32_t> pixels);

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 4; } // bytes per row
    bool empty() const { return pixels_.empty(); }

    std::uint32_t* data() { return pixels_.data(); }
    const std::uint32_t* data() const { return pixels_.data(); }
    std::uint32_t* row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    const std::uint32_t* row(int y) const
    {
        return pixels_.data() + std::size_t(y) * std::size_t(width_);
    }

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Out of range reads give 0 and writes do nothing.
    std::uint32_t pixel(int x, int y) const { return contains(x, y) ? row(y)[x] : 0; }
    void set_pixel(int x, int y, std::uint32_t value)
    {
        if (contains(x, y))
            row(y)[x] = value;
    }
    void fill(std::uint32_t value);

    friend bool operator==(const Surface&, const Surface&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

} // namespace platform
