#pragma once

// One stored fix of a track's level 0: 32 bytes, every integer little-endian two's complement.
//
//   offset size content
//    0      4   longitude, degrees x 2^32/360
//    4      4   latitude, degrees x 2^32/360
//    8      4   altitude, metres x 100
//   12      3   speed, m/s x 100
//   15      2   satellites
//   17      4   course, radians x 2^32/360 (the coordinates' factor)
//   21      3   hdop x 100
//   24      4   time: high word of the UTC file time (100-ns units since 1601-01-01)
//   28      4   time: low word
//
// Values are truncated toward zero and saturate at the field's range (see stored_coordinates.h).
// A speed the receiver did not give (gps::Point::has_speed false) is stored as -1: no speed over
// the ground is negative, so any negative speed reads back as none.

#include <cstdint>

#include "gps/geo/point.h"

namespace fundo {
class StreamReader;
class StreamWriter;
} // namespace fundo

struct TrackPointRecord {
    static constexpr std::int32_t kSize = 32;
    static constexpr std::int32_t unknown_speed = -1;

    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    std::int32_t altitude = 0;
    std::int32_t speed = 0;
    std::int32_t satellites = 0;
    std::int32_t course = 0;
    std::int32_t hdop = 0;
    std::uint32_t time_high = 0;
    std::uint32_t time_low = 0;

    static TrackPointRecord from_point(const gps::Point& point);
    // The fix back: coordinates and course x 360/2^32, altitude, speed and hdop x 0.01 (a
    // negative speed as none: 0, speed_unknown). A file time that no date can hold leaves the
    // default time.
    gps::Point to_point() const;

    // A record a receiver gave: not at 0 N 0 E with zero altitude (what a power loss leaves of
    // blocks that were never written), on the Earth (no latitude beyond a pole), and a time
    // that a receiver can give (gps::FixDating::receiver_can_give). What a torn write leaves of
    // other bytes fails one of them; a fix's time alone, however far from the others, never does.
    bool is_fix() const;
    // The time as one file-time count (100-ns units since 1601-01-01).
    std::uint64_t file_time() const { return std::uint64_t{time_high} << 32 | time_low; }

    void encode(std::uint8_t* bytes) const;
    static TrackPointRecord decode(const std::uint8_t* bytes);

    friend bool operator==(const TrackPointRecord&, const TrackPointRecord&) = default;
};

// Reads one record (32 bytes) from the reader into point; false, with point untouched, when
// fewer bytes arrive.
bool read_point_record(fundo::StreamReader& reader, gps::Point& point);

// Writes the point as one record in a single write; true when all 32 bytes were taken.
bool write_point_record(fundo::StreamWriter& writer, const gps::Point& point);
