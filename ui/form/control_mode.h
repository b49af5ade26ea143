#pragma once

#include <cstdint>

namespace vestro {

// Where a control or container finds its skin properties; fixed at construction.
enum class ControlMode : std::int32_t {
    BY_ID = 0,   // under its id in the container's skin section
    BY_KIND = 1, // in the kind section of the name it was given; its id is empty
    NO_SKIN = 2, // reads no skin properties at all (controls the program makes)
};

} // namespace vestro
