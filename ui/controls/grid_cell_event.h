#pragma once

// What a grid event carries. Cell events (item click and context) fill every field; header
// events leave `row` at -1; the edit end fills `column` and `row`, and its `flag` is 1 when the
// edit was committed and 0 when it was cancelled.

#include "ui/draw/geometry.h"

#include <cstdint>

namespace vestro {

struct GridCellEvent {
    std::int32_t column = -1;
    std::int32_t row = -1;
    // Where inside the cell the pointer was.
    Point inside;
    // Form coordinates.
    Point point;
    // The pointer's double-tap flag (0 for events made by keys), or the edit end's commit flag.
    std::uint8_t flag = 0;
};

} // namespace vestro
