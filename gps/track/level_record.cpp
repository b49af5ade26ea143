/*
 * Packs a record into its 16-byte stored form and back. Longitude, latitude, level-0 index and
 * finer index each take four little-endian bytes, at offsets 0, 4, 8 and 12.
 */
#include "gps/track/level_record.h"

#include "gps/track/little_endian.h"

void LevelRecord::encode(std::uint8_t* bytes) const
{
    gps::put_little_endian(bytes, longitude, 4);
    gps::put_little_endian(bytes + 4, latitude, 4);
    gps::put_little_endian(bytes + 8, index, 4);
    gps::put_little_endian(bytes + 12, finer, 4);
}

LevelRecord LevelRecord::decode(const std::uint8_t* bytes)
{
    return LevelRecord{gps::get_little_endian(bytes, 4), gps::get_little_endian(bytes + 4, 4),
                       gps::get_little_endian(bytes + 8, 4), gps::get_little_endian(bytes + 12, 4)};
}
