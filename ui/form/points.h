#pragma once

// Point operations shared by the layout and the log lines of the framework.

#include "ui/draw/geometry.h"

#include <string>

namespace vestro {

// The component-wise larger and smaller point.
Point point_max(Point a, Point b);
Point point_min(Point a, Point b);

// "x y" in decimal, e.g. "-3 12".
std::u16string format_point(Point point);

} // namespace vestro
