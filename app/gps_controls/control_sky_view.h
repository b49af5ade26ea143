#pragma once

// The satellites in view on a sky plot: the Background picture is the sky seen from below,
// the horizon a circle of 0.4 times its height around its centre; each satellite is one of
// ten pictures, "satellite_9" for a satellite used in the fix, else chosen by its signal
// strength in steps of 10 dB. Azimuth 0 lies right of the centre, 90 below it. Only the
// satellites a GSV sentence described are drawn: the list's other entries hold no place. It
// never takes the focus.
//
// UI thread only.

#include <array>
#include <string>

#include "gps/receiver/control.h"
#include "gps/receiver/satellite_info.h"
#include "ui/draw/picture.h"
#include "ui/form/control.h"

namespace gps::controls {

class ControlSkyView : public vestro::Control, public gps::Control {
public:
    static constexpr int picture_count = 10;

    // `group` may be null.
    ControlSkyView(gps::ControlGroup* group, vestro::Container& container,
                   const std::u16string& name, vestro::ControlMode mode);

    void on_gps_change(gps::Driver& driver, GpsState previous) override;
    // The satellites of `driver`; none without one.
    void show_driver(const gps::Driver* driver);

    void paint(vestro::Canvas& canvas, vestro::Point clip_position,
               vestro::Size clip_size) override;
    void load_properties() override;
    void set_want_focus(bool want) override;

    const gps::SatelliteList& satellites() const { return satellites_; }

    // The picture number of a satellite: 9 when used, else its SNR in tens, capped at 99 and
    // kept within 0 ... 9 (a negative SNR takes picture 0).
    static int picture_index(const gps::SatelliteInfo& satellite);
    // Where the centre of a satellite lies from the plot's centre, for a background `height`.
    static vestro::Point offset_from_centre(const gps::SatelliteInfo& satellite, int height);

private:
    void load_pictures();

    vestro::Picture background_;
    std::array<vestro::Picture, picture_count> pictures_;
    gps::SatelliteList satellites_;
};

} // namespace gps::controls
