#pragma once

// The receiver's state as one picture over a button: UNKNOWN, NO_GPS, NO_DATA, NO_POSITION,
// POSITION, or DGPS for a position from a differential receiver. It follows a driver through
// a ControlGroup (or, without a group, is fed by its form through `show_driver`) and never
// takes the focus.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <string>

#include "gps/receiver/control.h"
#include "ui/controls/control_button.h"
#include "ui/draw/picture.h"

namespace gps::controls {

class ControlGPSState : public vestro::ControlButton, public gps::Control {
public:
    // `group` may be null.
    ControlGPSState(gps::ControlGroup* group, vestro::Container& container,
                    const std::u16string& name, vestro::ControlMode mode);

    void on_gps_change(gps::Driver& driver, GpsState previous) override;
    // The state of `driver`; UNKNOWN without one.
    void show_driver(const gps::Driver* driver);

    void paint(vestro::Canvas& canvas, vestro::Point clip_position,
               vestro::Size clip_size) override;
    void load_properties() override;
    void set_want_focus(bool want) override;

    std::int32_t state() const { return state_; }
    bool is_dgps() const { return dgps_; }
    // The picture drawn now; null when the state has none.
    const vestro::Picture* current_picture() const;

private:
    // Read in this order, since DGPS defaults to POSITION and UNKNOWN to NO_GPS.
    void load_pictures();

    enum Slot {
        pic_unknown,
        pic_no_gps,
        pic_no_data,
        pic_no_position,
        pic_position,
        pic_dgps,
        slot_count
    };

    std::array<vestro::Picture, slot_count> pictures_;
    std::int32_t state_ = 0;
    bool dgps_ = false;
};

} // namespace gps::controls
