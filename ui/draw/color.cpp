/*
 * Compares and converts skin colours: equality checks all four bytes, the DC colour drops alpha,
 * and the surface pixel keeps it.
 */
#include "ui/draw/color.h"

#include "platform/gdi/surface.h"

namespace vestro {

bool colors_equal(const Color& a, const Color& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

platform::ColorRef to_colorref(const Color& color)
{
    return platform::rgb(color.red, color.green, color.blue);
}

std::uint32_t to_pixel(const Color& color)
{
    return platform::bgra(color.red, color.green, color.blue, color.alpha);
}

} // namespace vestro
