#pragma once

// Fixed-width little-endian fields inside a record buffer.

#include <cstdint>

namespace gps {

// Stores the low octets of value, least significant first.
inline void put_little_endian(std::uint8_t* bytes, std::int32_t value, int octets)
{
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < octets; ++i) {
        bytes[i] = static_cast<std::uint8_t>(bits & 0xFFu);
        bits >>= 8;
    }
}

// Reads octets (1 to 4) least significant first, sign-extended from the field's top bit.
inline std::int32_t get_little_endian(const std::uint8_t* bytes, int octets)
{
    std::uint32_t bits = 0;
    for (int i = octets - 1; i >= 0; --i) {
        bits = (bits << 8) | bytes[i];
    }
    const int unused = 32 - 8 * octets;
    if (unused > 0) {
        const std::uint32_t sign = 1u << (8 * octets - 1);
        bits = (bits ^ sign) - sign;
    }
    return static_cast<std::int32_t>(bits);
}

} // namespace gps
