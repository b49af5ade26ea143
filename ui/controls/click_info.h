#pragma once

// What a button passes with its click.

#include <cstdint>

namespace vestro {

struct ClickInfo {
    // 0 for a click by key, program or menu; for a pointer click 1 when the press began as a
    // double tap; 1 for an auto-repeat tick.
    std::uint8_t repeated = 0;
    // Form coordinates.
    std::int32_t x = 0;
    std::int32_t y = 0;
};

} // namespace vestro
