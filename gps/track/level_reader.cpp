/*
 * Serves coarser-level records from a shared cache buffer. The constructor grows the buffer and
 * counts the records that fit in it. On a miss, read refills the buffer from the track and then
 * decodes the requested record from it.
 */
#include "gps/track/level_reader.h"

#include <algorithm>

#include "gps/track/track.h"

namespace gps {

LevelReader::LevelReader(const Track& track, fundo::SharedBuffer& cache, std::int32_t cache_bytes)
    : track_(track), cache_(cache)
{
    if (cache_.length() < cache_bytes) {
        cache_ = fundo::SharedBuffer::with_size(cache_bytes);
    }
    capacity_ = cache_.length() / LevelRecord::kSize;
}

bool LevelReader::read(int level, std::int32_t index, std::int32_t until, LevelRecord& record)
{
    if (level != level_ || index < first_ || index >= first_ + count_) {
        // Worked out in 64 bits. For example, index 10 and until 5 give asked = -4, which is
        // raised to kBlockRecords (256) and then clamped to 1..capacity_.
        const std::int64_t asked = std::int64_t{until} - index + 1;
        const std::int32_t wanted = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::max<std::int64_t>(asked, kBlockRecords), 1, capacity_));
        level_ = level;
        first_ = index;
        count_ = std::max(track_.read_records(level, index, wanted, cache_.data()), 0);
        if (count_ == 0) {
            // Marks the cache as empty, so the next call refills it instead of trusting a stale
            // range.
            level_ = -1;
            return false;
        }
    }
    record = LevelRecord::decode(cache_.bytes() + (index - first_) * LevelRecord::kSize);
    return true;
}

} // namespace gps
