#pragma once

#include <cstdint>

namespace fundo {

// Interlocked operations on a 32-bit count shared between threads. Every access to such a count,
// reads included, goes through these functions.

// Adds one; returns the new value.
std::int32_t atomic_increment(std::int32_t* count);
// Subtracts one; returns the new value.
std::int32_t atomic_decrement(std::int32_t* count);
// The current value.
std::int32_t atomic_read(const std::int32_t* count);

} // namespace fundo
