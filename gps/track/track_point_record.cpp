/*
 * Converts between a gps::Point and the 32-byte level-0 record. from_point scales each value into
 * an integer field and to_point scales it back, while encode and decode place the fields
 * little-endian at fixed offsets. read_point_record and write_point_record chain decode with
 * to_point, and from_point with encode, over a stream. is_fix judges a decoded record before it is
 * taken as a fix.
 */
#include "gps/track/track_point_record.h"

#include <algorithm>
#include <cmath>

#include "base/fundo/stream_reader.h"
#include "base/fundo/stream_writer.h"
#include "gps/geo/fix_dating.h"
#include "gps/track/little_endian.h"
#include "gps/track/stored_coordinates.h"

using gps::get_little_endian;
using gps::put_little_endian;

TrackPointRecord TrackPointRecord::from_point(const gps::Point& point)
{
    TrackPointRecord record;
    record.longitude = gps::longitude_to_stored(point.longitude);
    record.latitude = gps::latitude_to_stored(point.latitude);
    record.altitude = gps::to_stored_field(point.altitude, 100.0, 4);
    // A point without speed is stored as -1 rather than scaled, so to_point's negative-speed test
    // can tell it apart from a real 0 m/s.
    record.speed = point.has_speed() ? gps::to_stored_field(point.speed, 100.0, 3) : unknown_speed;
    record.satellites = point.satellites;
    record.course = gps::to_stored_field(point.course, gps::kStoredUnitsPerDegree, 4);
    record.hdop = gps::to_stored_field(point.hdop, 100.0, 3);
    record.time_high = point.time.file_time().high;
    record.time_low = point.time.file_time().low;
    return record;
}

gps::Point TrackPointRecord::to_point() const
{
    gps::Point point;
    point.longitude = gps::stored_to_degrees(longitude);
    point.latitude = gps::stored_to_degrees(latitude);
    point.altitude = altitude * 0.01;
    point.speed_unknown = speed < 0;
    point.speed = point.speed_unknown ? 0.0 : speed * 0.01;
    // The two-byte field can hold values outside 0..255, as a damaged record might; they are
    // clamped to fit the point's byte.
    point.satellites = static_cast<std::uint8_t>(std::clamp(satellites, 0, 255));
    point.course = course * gps::kDegreesPerStoredUnit;
    point.hdop = hdop * 0.01;
    point.time.set_file_time(DateTime::FileTime{time_low, time_high});
    return point;
}

bool TrackPointRecord::is_fix() const
{
    if (longitude == 0 && latitude == 0 && altitude == 0)
        return false;
    if (std::fabs(gps::stored_to_degrees(latitude)) > 90.0)
        return false;
    DateTime time;
    // A file time that no date can hold fails here before the receiver check is asked.
    return time.set_file_time(DateTime::FileTime{time_low, time_high}) &&
           gps::FixDating::receiver_can_give(time);
}

void TrackPointRecord::encode(std::uint8_t* bytes) const
{
    put_little_endian(bytes, longitude, 4);
    put_little_endian(bytes + 4, latitude, 4);
    put_little_endian(bytes + 8, altitude, 4);
    // Speed, satellites and hdop take 3, 2 and 3 bytes, so the fields fill 32 bytes exactly;
    // from_point saturates speed and hdop to the same 3-byte widths.
    put_little_endian(bytes + 12, speed, 3);
    put_little_endian(bytes + 15, satellites, 2);
    put_little_endian(bytes + 17, course, 4);
    put_little_endian(bytes + 21, hdop, 3);
    put_little_endian(bytes + 24, static_cast<std::int32_t>(time_high), 4);
    put_little_endian(bytes + 28, static_cast<std::int32_t>(time_low), 4);
}

TrackPointRecord TrackPointRecord::decode(const std::uint8_t* bytes)
{
    TrackPointRecord record;
    record.longitude = get_little_endian(bytes, 4);
    record.latitude = get_little_endian(bytes + 4, 4);
    record.altitude = get_little_endian(bytes + 8, 4);
    record.speed = get_little_endian(bytes + 12, 3);
    record.satellites = get_little_endian(bytes + 15, 2);
    record.course = get_little_endian(bytes + 17, 4);
    record.hdop = get_little_endian(bytes + 21, 3);
    record.time_high = static_cast<std::uint32_t>(get_little_endian(bytes + 24, 4));
    record.time_low = static_cast<std::uint32_t>(get_little_endian(bytes + 28, 4));
    return record;
}

bool read_point_record(fundo::StreamReader& reader, gps::Point& point)
{
    std::uint8_t bytes[TrackPointRecord::kSize];
    // On a short read, point is left as it was and the bytes that did arrive are discarded.
    if (reader.read(bytes, TrackPointRecord::kSize) != TrackPointRecord::kSize) {
        return false;
    }
    point = TrackPointRecord::decode(bytes).to_point();
    return true;
}

bool write_point_record(fundo::StreamWriter& writer, const gps::Point& point)
{
    std::uint8_t bytes[TrackPointRecord::kSize];
    TrackPointRecord::from_point(point).encode(bytes);
    return writer.write(bytes, TrackPointRecord::kSize) == TrackPointRecord::kSize;
}
