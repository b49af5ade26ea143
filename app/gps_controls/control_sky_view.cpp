/*
 * Plots the satellites of a driver: show_driver keeps their list and redraws, and paint draws the
 * background, then each described satellite's picture centred at its place on the plot.
 * picture_index chooses the picture and offset_from_centre the place. The pictures come from skin
 * properties at construction and on each load_properties.
 */
#include "app/gps_controls/control_sky_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gps::controls {

ControlSkyView::ControlSkyView(gps::ControlGroup* group, vestro::Container& container,
                               const std::u16string& name, vestro::ControlMode mode)
    : vestro::Control(container, name, mode), gps::Control(group)
{
    vestro::Control::set_want_focus(false);
    load_pictures();
}

void ControlSkyView::on_gps_change(gps::Driver& driver, GpsState /*previous*/)
{
    show_driver(&driver);
}

void ControlSkyView::show_driver(const gps::Driver* driver)
{
    if (driver != nullptr)
        satellites_ = driver->get_satellites();
    else
        satellites_.clear();
    redraw();
}

int ControlSkyView::picture_index(const gps::SatelliteInfo& satellite)
{
    if (satellite.used)
        return picture_count - 1;
    // For example, SNR 37 gives 3, SNR 150 is capped to 99 and gives 9, and SNR -15 gives -1,
    // which is raised to 0.
    return std::clamp(std::min(satellite.snr, 99) / 10, 0, picture_count - 1);
}

vestro::Point ControlSkyView::offset_from_centre(const gps::SatelliteInfo& satellite, int height)
{
    constexpr double degree = std::numbers::pi / 180.0;
    // Elevation 0 puts the satellite on the horizon circle and elevation 90 at the centre; height
    // 200 at elevation 60 gives r = 80 × 0.5 = 40, and azimuth 90 then gives the offset (0, 40).
    const double r = 0.4 * height * std::cos(satellite.elevation * degree);
    return {static_cast<int>(std::trunc(r * std::cos(satellite.azimuth * degree))),
            static_cast<int>(std::trunc(r * std::sin(satellite.azimuth * degree)))};
}

void ControlSkyView::paint(vestro::Canvas& canvas, vestro::Point clip_position,
                           vestro::Size clip_size)
{
    canvas.push_clip(position(), size());
    background_.draw(canvas, position(), size());
    // The centre and radius come from the background picture's own size, not the control's.
    const vestro::Size plot = background_.get_size();
    for (const gps::SatelliteInfo& satellite : satellites_) {
        if (!satellite.described())
            continue;
        const vestro::Picture& picture = pictures_[picture_index(satellite)];
        const vestro::Size own = picture.get_size();
        const vestro::Point offset = offset_from_centre(satellite, plot.y);
        // Subtracting half the picture's size centres the picture on the satellite's place.
        const vestro::Point top_left{position().x + plot.x / 2 + offset.x - own.x / 2,
                                     position().y + plot.y / 2 + offset.y - own.y / 2};
        picture.draw(canvas, top_left, own);
    }
    vestro::Control::paint(canvas, clip_position, clip_size);
    canvas.pop_clip();
}

void ControlSkyView::load_properties()
{
    vestro::Control::load_properties();
    load_pictures();
}

void ControlSkyView::load_pictures()
{
    background_ = get_picture(u"Background", vestro::Picture());
    for (int n = 0; n < picture_count; ++n) {
        // One character after u'0' names satellite_0 ... satellite_9, which is enough for ten
        // pictures.
        const std::u16string property = u"satellite_" + std::u16string(1, u'0' + n);
        pictures_[n] = get_picture(property, vestro::Picture());
    }
}

void ControlSkyView::set_want_focus(bool /*want*/)
{
    vestro::Control::set_want_focus(false);
}

} // namespace gps::controls
