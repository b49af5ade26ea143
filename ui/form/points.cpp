/*
 * Component-wise minimum and maximum of points, and a text form of a point for the log.
 */
#include "ui/form/points.h"

#include "platform/text/utf8.h"

#include <algorithm>

namespace vestro {

Point point_max(Point a, Point b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

Point point_min(Point a, Point b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y)};
}

std::u16string format_point(Point point)
{
    // std::to_string writes negatives with a leading minus, so {-3, 12} becomes "-3 12".
    return platform::utf8_to_utf16(std::to_string(point.x) + " " + std::to_string(point.y));
}

} // namespace vestro
