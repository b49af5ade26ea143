/*
 * Wraps longitudes into range for the map transformations.
 */
#include "gps/geo/transformation.h"

#include <cmath>

namespace gps {

double normalize_longitude(double degrees)
{
    if (degrees > 180.0) {
        const double whole = std::trunc(degrees);
        double turned = std::fmod(whole, 360.0);
        if (turned > 180.0) {
            turned -= 360.0;
        }
        return turned + (degrees - whole);
    }
    if (degrees < -180.0) {
        // Negative values mirror through the positive branch. Example: -540 becomes -180.
        return -normalize_longitude(-degrees);
    }
    return degrees;
}

} // namespace gps
