#pragma once

// Reads the level-0 points of a track in blocks: reading the points in increasing order costs
// one file read per block. Used by the statistics, the track view and the KMZ export.
//
//   gps::TrackReader reader(track, 1024);
//   gps::Point point;
//   for (std::int32_t i = 0; i < track.get_count(0) && reader.read_point(i, point); ++i) ...

#include <cstdint>

#include "base/fundo/shared_buffer.h"
#include "base/fundo/stream_reader.h"
#include "gps/geo/point.h"

namespace gps {

class Track;

class TrackReader : public fundo::StreamReader {
public:
    // The track is not owned and must outlive the reader. A block size below 1 counts as 1.
    TrackReader(const Track& track, std::int32_t points_per_block);

    // The level-0 point at index; false, with point untouched, when index is not below the
    // number of points or the block cannot be read.
    bool read_point(std::int32_t index, Point& point);

    // Bytes of the loaded block from the read offset on (the record decoder reads through
    // this); returns the bytes copied, fewer at the block's end.
    std::int32_t read(void* destination, std::int32_t count) override;
    // Moves the read offset on within the loaded block; returns how far it moved.
    std::int32_t skip(std::int32_t count) override;

private:
    bool holds(std::int32_t index) const;
    bool load_block(std::int32_t index);

    const Track& track_;
    std::int32_t block_points_;
    fundo::SharedBuffer buffer_;
    std::int32_t first_ = 0;  // level-0 index of the first point in the buffer
    std::int32_t loaded_ = 0; // points in the buffer
    std::int32_t offset_ = 0; // read offset in bytes
};

} // namespace gps
