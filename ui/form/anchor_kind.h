#pragma once

// How a control follows its container's size on one axis (skin "AnchorX" and "AnchorY").

#include <cstdint>
#include <string_view>

namespace vestro {

enum class AnchorKind : std::int32_t {
    MIN_SIDE = 0,  // keeps its distance to the left or top edge; size fixed
    BOTH_SIDE = 1, // keeps both distances; stretches with the container
    MAX_SIDE = 2,  // keeps its distance to the right or bottom edge; size fixed
    RATIO = 3,     // position and size scale with the container
    CENTER = 4,    // its centre scales with the container; size fixed
};

// The kind named by the text ("MIN_SIDE", "BOTH_SIDE", "MAX_SIDE", "RATIO", "CENTER", whole and
// case-sensitive); MIN_SIDE for any other text.
AnchorKind parse_anchor_kind(std::u16string_view name);

} // namespace vestro
