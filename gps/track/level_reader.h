#pragma once

// Reads level records of a track through a cache buffer that is refilled in blocks, so that a
// walk that moves forward through a level costs one file read per block. The caller says how
// far it expects to read on (until): a refill reads that far, as far as the cache reaches, and
// never less than a page of records, which costs one read as a single record does and holds the
// stretches a walk takes next along a path ridden over and over.

#include <cstdint>

#include "base/fundo/shared_buffer.h"
#include "gps/track/level_record.h"

namespace gps {

class Track;

class LevelReader {
public:
    static constexpr std::int32_t kCacheBytes = 65536;
    static constexpr std::int32_t kBlockRecords = 4096 / LevelRecord::kSize;

    // The cache grows to at least cache_bytes and is reused by the caller between readers.
    LevelReader(const Track& track, fundo::SharedBuffer& cache, std::int32_t cache_bytes);

    // Record index of level (1 to 9). On a miss the cache is refilled with the records from
    // index up to until (inclusive), as far as the cache and the level reach.
    bool read(int level, std::int32_t index, std::int32_t until, LevelRecord& record);

private:
    const Track& track_;
    fundo::SharedBuffer& cache_;
    std::int32_t capacity_; // records that fit the cache
    int level_ = -1;
    std::int32_t first_ = 0;
    std::int32_t count_ = 0;
};

} // namespace gps
