#pragma once

// Points, sizes and rectangles of the framework. A size is a point whose x is the width and y
// the height. Rectangles have exclusive right and bottom edges.

#include "platform/window/window_types.h"

#include <cstdint>

namespace vestro {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
using Size = Point;

inline Point operator+(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y};
}

// Each coordinate times `factor`, truncated toward zero: (3, -3) by 2 is (6, -6).
Point scale_point(Point point, double factor);
// Each coordinate times 1 / `divisor`, truncated toward zero: (7, -7) by 2 is (3, -3).
Point divide_point(Point point, double divisor);

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    Point position() const { return {left, top}; }
    Size size() const { return {right - left, bottom - top}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The nearest int: a value beyond the range saturates.
int saturate_to_int(std::int64_t value);

// (position, position + size); a far edge beyond int saturates.
Rect make_rect(Point position, Size size);

// The common part: left and top the larger, right and bottom the smaller; when right < left or
// bottom < top, the empty rectangle right = left, bottom = top.
Rect intersect_rects(const Rect& a, const Rect& b);

platform::Rect to_platform(const Rect& rect);
platform::Point to_platform(Point point);

} // namespace vestro
