#pragma once

#include <cstdint>

// A raw 32-bit millisecond tick count (the device's tick count, wrapping after 2^32 ms) with a
// lap operation that is correct across the wrap.
class TickCounter {
public:
    // Holds the current tick count.
    TickCounter();

    // Milliseconds since the held count (unsigned 32-bit difference); then holds the current
    // count.
    std::uint32_t lap();

    std::uint32_t count() const { return count_; }

private:
    std::uint32_t count_;
};
