#pragma once

// A colour of the skins: red, green, blue and alpha bytes in this order. Drawing on a device
// context uses red, green and blue only; alpha matters on 32-bit surfaces alone.

#include "platform/gdi/gdi.h"

#include <cstdint>

namespace vestro {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
};

// All four bytes equal.
bool colors_equal(const Color& a, const Color& b);

// The red, green and blue of a device-context colour.
platform::ColorRef to_colorref(const Color& color);

// The pixel of a 32-bit surface: bytes blue, green, red, alpha in memory.
std::uint32_t to_pixel(const Color& color);

} // namespace vestro
