/*
 * Turns doubles into the saturating fixed-point fields of the track files. Latitude goes through
 * the general field conversion, while longitude is wrapped into its turn instead of being
 * saturated.
 */
#include "gps/track/stored_coordinates.h"

#include <cmath>

namespace gps {

std::int32_t to_stored_field(double value, double factor, int octets)
{
    const double scaled = std::trunc(value * factor);
    if (std::isnan(scaled)) {
        return 0;
    }
    // For 4 octets, highest is 2^31-1 and lowest is -2^31. Comparing as doubles before the cast
    // keeps the conversion in range.
    const double highest = std::ldexp(1.0, 8 * octets - 1) - 1.0;
    const double lowest = -highest - 1.0;
    if (scaled >= highest) {
        return static_cast<std::int32_t>(highest);
    }
    if (scaled <= lowest) {
        return static_cast<std::int32_t>(lowest);
    }
    return static_cast<std::int32_t>(scaled);
}

std::int32_t longitude_to_stored(double degrees)
{
    if (!std::isfinite(degrees)) {
        return 0;
    }
    if (degrees >= 180.0 || degrees < -180.0) {
        // For example, 190 degrees gives fmod(370, 360) = 10, minus 180, which is -170.
        degrees = std::fmod(degrees + 180.0, 360.0);
        if (degrees < 0.0) {
            degrees += 360.0;
        }
        degrees -= 180.0;
    }
    const double scaled = std::trunc(degrees * kStoredUnitsPerDegree);
    // Just below +180 the product can round up to 2^31, which is -180 again.
    if (scaled >= 2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(scaled);
}

std::int32_t latitude_to_stored(double degrees)
{
    return to_stored_field(degrees, kStoredUnitsPerDegree, 4);
}

} // namespace gps
