/*
 * Keeps one block of consecutive level-0 records in memory. When the buffer does not hold the
 * index asked for, read_point loads a block starting at that index. It then sets the byte offset
 * to that record and lets read_point_record pull its 32 bytes through read. Because a block starts
 * at the requested index, reading points in decreasing order reloads for every point.
 */
#include "gps/track/track_reader.h"

#include <algorithm>
#include <cstring>

#include "gps/track/track.h"
#include "gps/track/track_point_record.h"

namespace gps {
namespace {

// Keeps a block's byte count within 32 bits.
constexpr std::int32_t kMaxBlockPoints = 1 << 20;

} // namespace

TrackReader::TrackReader(const Track& track, std::int32_t points_per_block)
    : track_(track), block_points_(std::clamp(points_per_block, 1, kMaxBlockPoints))
{}

bool TrackReader::read_point(std::int32_t index, Point& point)
{
    if (failed() || index < 0 || index >= track_.get_count(0)) {
        return false;
    }
    if (!holds(index) && !load_block(index)) {
        return false;
    }
    offset_ = (index - first_) * TrackPointRecord::kSize;
    return read_point_record(*this, point);
}

std::int32_t TrackReader::read(void* destination, std::int32_t count)
{
    if (failed() || count <= 0) {
        return 0;
    }
    const std::int32_t n = std::min(count, loaded_ * TrackPointRecord::kSize - offset_);
    if (n <= 0) {
        return 0;
    }
    std::memcpy(destination, buffer_.bytes() + offset_, n);
    offset_ += n;
    return n;
}

std::int32_t TrackReader::skip(std::int32_t count)
{
    if (failed()) {
        return 0;
    }
    const std::int32_t end = loaded_ * TrackPointRecord::kSize;
    // A negative count moves back, stopping at the block's start, and a count past the end stops
    // at the end; the returned distance may be negative.
    const std::int32_t target = count > end - offset_ ? end : std::max(0, offset_ + count);
    const std::int32_t moved = target - offset_;
    offset_ = target;
    return moved;
}

bool TrackReader::holds(std::int32_t index) const
{
    return loaded_ > 0 && index >= first_ && index - first_ < loaded_;
}

bool TrackReader::load_block(std::int32_t index)
{
    if (buffer_.length() == 0) {
        buffer_ = fundo::SharedBuffer::with_size(block_points_ * TrackPointRecord::kSize);
    }
    const std::int32_t wanted = std::min(block_points_, track_.get_count(0) - index);
    first_ = index;
    offset_ = 0;
    // A failed read leaves loaded_ at 0, so holds refuses every index and the next read_point
    // tries the file again.
    loaded_ = std::max(track_.read_records(0, index, wanted, buffer_.data()), 0);
    return loaded_ > 0;
}

} // namespace gps
