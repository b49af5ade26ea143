#pragma once

// The measurement behind gps::Track::dimension: the centre and radius of a range of level-0
// points, read from the coarsest level that covers the range within a budget of records.

#include <cstdint>

namespace gps {

class LevelReader;
class Track;

struct TrackExtent {
    bool valid = false;
    int level = 0; // the level read
    double centre_longitude = 0.0;
    double centre_latitude = 0.0;
    double radius = 0.0; // metres
};

// Points with level-0 indices left to right - 1 (0 <= left < right <= points), reading at most
// about quota records of the chosen level.
TrackExtent measure_extent(LevelReader& reader, const Track& track, std::int32_t left,
                           std::int32_t right, std::int32_t quota);

} // namespace gps
