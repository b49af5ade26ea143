/*
 * Projects degrees onto pixels with one 2×2 matrix and its inverse. The matrix is rebuilt by
 * update_matrix whenever the scale, the centre latitude or the rotation changes. to_screen and
 * to_geo work on offsets from the centre, with longitude differences brought into -180..180. pan
 * maps a screen point back to degrees and re-centres there, so it fails when to_geo would leave
 * the latitude range.
 */
#include "gps/geo/simple_transformation.h"

#include <cmath>

#include "gps/geo/geodesy.h"

namespace gps {
namespace {

// Used only for the map scale here, not the geodesy constant metres_per_degree_latitude.
constexpr double kMetresPerDegreeLatitude = 111111.11111111111;

bool is_latitude(double latitude)
{
    return latitude >= -90.0 && latitude <= 90.0;
}

} // namespace

bool SimpleTransformation::to_screen(double longitude, double latitude, double& x, double& y) const
{
    if (!is_latitude(latitude)) {
        return false;
    }
    // Normalizing the difference keeps points across the date line beside the centre. Example:
    // centre 179 and longitude -179 give -358, which becomes 2.
    const double dlon = normalize_longitude(longitude - centre_longitude_);
    const double dlat = latitude - centre_latitude_;
    x = m01_ * dlat + m00_ * dlon;
    y = m11_ * dlat + m10_ * dlon;
    return true;
}

bool SimpleTransformation::to_geo(double x, double y, double& longitude, double& latitude) const
{
    const double lat = i10_ * x + i11_ * y + centre_latitude_;
    if (!is_latitude(lat)) {
        return false;
    }
    latitude = lat;
    longitude = normalize_longitude(i00_ * x + i01_ * y + centre_longitude_);
    return true;
}

void SimpleTransformation::set_scale(double metres_per_pixel)
{
    // The negated comparison also rejects NaN. An unchanged scale skips the rebuild.
    if (!(metres_per_pixel > 0.0) || metres_per_pixel == scale_) {
        return;
    }
    scale_ = metres_per_pixel;
    update_matrix();
}

bool SimpleTransformation::set_centre(double longitude, double latitude)
{
    if (!is_latitude(latitude) || !std::isfinite(longitude)) {
        return false;
    }
    centre_longitude_ = normalize_longitude(longitude);
    centre_latitude_ = latitude;
    // The cosine of the centre latitude shrinks longitude for the whole view.
    cos_latitude_ = std::cos(latitude * radians_per_degree);
    update_matrix();
    return true;
}

void SimpleTransformation::set_rotation(double radians)
{
    if (radians == rotation_) {
        return;
    }
    rotation_ = radians;
    cos_rotation_ = std::cos(radians);
    sin_rotation_ = std::sin(radians);
    update_matrix();
}

bool SimpleTransformation::pan(double x, double y)
{
    double longitude = 0.0;
    double latitude = 0.0;
    if (!to_geo(x, y, longitude, latitude)) {
        return false;
    }
    // set_centre recomputes the latitude cosine for the new centre.
    return set_centre(longitude, latitude);
}

void SimpleTransformation::rotate(double radians)
{
    set_rotation(rotation_ + radians);
}

void SimpleTransformation::update_matrix()
{
    // Pixels per degree of latitude. Example: 10 m per pixel gives 11111.1.
    const double k = kMetresPerDegreeLatitude / scale_;
    const double c = cos_latitude_;
    const double cr = cos_rotation_;
    const double sr = sin_rotation_;
    m00_ = c * cr * k;
    m01_ = sr * k;
    m10_ = -(c * sr * k);
    m11_ = cr * k;
    // Inverse of the rotation times the scale. Longitude terms divide by k·c because the forward
    // map multiplied them by c.
    i00_ = cr / (k * c);
    i01_ = -sr / (k * c);
    i10_ = sr / k;
    i11_ = cr / k;
}

} // namespace gps
