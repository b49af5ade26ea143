#pragma once

// The look of one state of a button, and the six states a button has, in this order.

#include "ui/draw/color.h"
#include "ui/draw/picture.h"
#include "ui/font/font.h"

#include <array>

namespace vestro {

struct StateSkin {
    Picture picture;
    Font font;
    Color color{0, 0, 0, 0};
};

enum class ButtonState : int {
    normal = 0,
    normal_focus = 1,
    pressed = 2,
    highlighted = 3,
    highlighted_focus = 4,
    disabled = 5,
};

using StateSkins = std::array<StateSkin, 6>;

} // namespace vestro
