#pragma once

// The fixed-point values of the track files. Coordinates (and the course) are 32-bit integers
// of degrees x 2^32/360; altitude, speed and dilution are hundredths. Every conversion to a
// field truncates toward zero and saturates at the field's range, so an outlandish fix is
// stored as the nearest value the field holds instead of as a wrapped-around one; a value that
// is not a number is stored as 0.

#include <cstdint>

namespace gps {

inline constexpr double kStoredUnitsPerDegree = 4294967296.0 / 360.0;
inline constexpr double kDegreesPerStoredUnit = 360.0 / 4294967296.0;
// The metres of a degree that the track's extents and viewports reckon with.
inline constexpr double kTrackMetresPerDegreeLongitude = 111321.37777777777;
inline constexpr double kTrackMetresPerDegreeLatitude = 111134.86111111111;

// value x factor, truncated toward zero, clamped to the signed range of a field of the given
// number of octets (1 to 4).
std::int32_t to_stored_field(double value, double factor, int octets);

// A longitude as a stored coordinate. The field spans [-180, 180): longitudes are brought into
// that turn first, so +180 is stored as -180, the same meridian.
std::int32_t longitude_to_stored(double degrees);

// A latitude as a stored coordinate (saturating).
std::int32_t latitude_to_stored(double degrees);

// A stored coordinate back in degrees.
inline double stored_to_degrees(std::int32_t stored)
{
    return stored * kDegreesPerStoredUnit;
}

} // namespace gps
