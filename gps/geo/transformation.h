#pragma once

namespace gps {

// Geographic coordinates (degrees) to screen coordinates (pixels relative to the map centre,
// y growing northwards) and back. Owners hold a concrete transformation by value, so the
// interface is never deleted through this base.
class Transformation {
public:
    // False when the latitude lies outside -90..90.
    virtual bool to_screen(double longitude, double latitude, double& x, double& y) const = 0;
    // False when the point maps to a latitude outside -90..90.
    virtual bool to_geo(double x, double y, double& longitude, double& latitude) const = 0;
    // Metres per pixel; values that are not positive are ignored.
    virtual void set_scale(double metres_per_pixel) = 0;
    // False (and nothing changed) when the latitude lies outside -90..90 or the longitude is
    // not a finite number.
    virtual bool set_centre(double longitude, double latitude) = 0;
    virtual void set_rotation(double radians) = 0;
    // Makes the geographic point under the screen point (x, y) the new centre.
    virtual bool pan(double x, double y) = 0;
    // Turns the map further by the given angle.
    virtual void rotate(double radians) = 0;

protected:
    Transformation() = default;
    Transformation(const Transformation&) = default;
    Transformation& operator=(const Transformation&) = default;
    ~Transformation() = default;
};

// Brings a longitude above 180 or below -180 back into range by whole turns of its integer
// part; the fraction is kept as it is, so 180.5 stays 180.5 and 540 becomes 180.
double normalize_longitude(double degrees);

} // namespace gps
