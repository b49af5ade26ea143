#pragma once

// One record of the coarser levels (1 to 9) of a track: 16 bytes, four little-endian 32-bit
// signed integers.

#include <cstdint>

struct LevelRecord {
    static constexpr std::int32_t kSize = 16;

    std::int32_t longitude = 0; // degrees x 2^32/360, as in the level-0 record
    std::int32_t latitude = 0;  // degrees x 2^32/360
    std::int32_t index = 0;     // the point's index in level 0
    std::int32_t finer = 0;     // the record's index in the next finer level (level 0 for level 1)

    void encode(std::uint8_t* bytes) const;
    static LevelRecord decode(const std::uint8_t* bytes);

    friend bool operator==(const LevelRecord&, const LevelRecord&) = default;
};
