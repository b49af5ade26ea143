#pragma once

#include "gps/geo/transformation.h"

namespace gps {

// A local linear projection around the centre: one degree of latitude is 111111.11 m and one
// degree of longitude that times the cosine of the centre latitude, divided by the scale in
// metres per pixel, then rotated. A new transformation maps degrees to pixels one to one.
class SimpleTransformation : public Transformation {
public:
    SimpleTransformation() = default;

    bool to_screen(double longitude, double latitude, double& x, double& y) const override;
    bool to_geo(double x, double y, double& longitude, double& latitude) const override;
    void set_scale(double metres_per_pixel) override;
    bool set_centre(double longitude, double latitude) override;
    void set_rotation(double radians) override;
    bool pan(double x, double y) override;
    void rotate(double radians) override;

    double scale() const { return scale_; }
    double centre_longitude() const { return centre_longitude_; }
    double centre_latitude() const { return centre_latitude_; }
    double rotation() const { return rotation_; }

private:
    void update_matrix();

    double scale_ = 1.0;
    double centre_longitude_ = 0.0;
    double centre_latitude_ = 0.0;
    double rotation_ = 0.0;
    double cos_rotation_ = 1.0;
    double sin_rotation_ = 0.0;
    double cos_latitude_ = 1.0;
    double m00_ = 1.0, m01_ = 0.0, m10_ = 0.0, m11_ = 1.0;
    double i00_ = 1.0, i01_ = 0.0, i10_ = 0.0, i11_ = 1.0;
};

} // namespace gps
