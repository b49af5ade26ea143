/*
 * Integer geometry helpers for the framework. Every conversion from a wider or floating-point
 * value clamps to int's range instead of wrapping. The rectangle helpers and the copies into the
 * platform's rect and point types sit alongside.
 */
#include "ui/draw/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vestro {
namespace {

// Truncates toward zero; values beyond int saturate and NaN gives 0.
int truncated(double value)
{
    // NaN is checked first because every comparison with it is false, so it would otherwise reach
    // the int conversion.
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(value);
}

} // namespace

int saturate_to_int(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

Point scale_point(Point point, double factor)
{
    return {truncated(double(point.x) * factor), truncated(double(point.y) * factor)};
}

Point divide_point(Point point, double divisor)
{
    // A divisor of 0 makes the factor infinite, so (0, 5) becomes NaN and infinity, and the result
    // is (0, INT_MAX).
    const double factor = 1.0 / divisor;
    return {truncated(double(point.x) * factor), truncated(double(point.y) * factor)};
}

Rect make_rect(Point position, Size size)
{
    // The sums are taken in 64 bits before clamping, so x = INT_MAX - 1 with width 5 gives right =
    // INT_MAX, not a negative edge.
    return {position.x, position.y, saturate_to_int(std::int64_t(position.x) + size.x),
            saturate_to_int(std::int64_t(position.y) + size.y)};
}

Rect intersect_rects(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left || r.bottom < r.top) {
        r.right = r.left;
        r.bottom = r.top;
    }
    return r;
}

platform::Rect to_platform(const Rect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

platform::Point to_platform(Point point)
{
    return {point.x, point.y};
}

} // namespace vestro
