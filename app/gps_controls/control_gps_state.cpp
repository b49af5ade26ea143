/*
 * Shows the receiver state as a picture over a button. on_gps_change and direct calls feed
 * show_driver, which stores the driver's state and DGPS flag and redraws. paint draws the button,
 * then the picture that current_picture picks from those two values. The pictures are read from
 * skin properties at construction and again on each load_properties.
 */
#include "app/gps_controls/control_gps_state.h"

namespace gps::controls {

ControlGPSState::ControlGPSState(gps::ControlGroup* group, vestro::Container& container,
                                 const std::u16string& name, vestro::ControlMode mode)
    : ControlButton(container, name, mode), gps::Control(group)
{
    ControlButton::set_want_focus(false);
    load_pictures();
}

void ControlGPSState::on_gps_change(gps::Driver& driver, GpsState /*previous*/)
{
    show_driver(&driver);
}

void ControlGPSState::show_driver(const gps::Driver* driver)
{
    // No driver gives state 0, which is drawn with the UNKNOWN picture.
    state_ = driver != nullptr ? static_cast<std::int32_t>(driver->get_state()) : 0;
    dgps_ = driver != nullptr && driver->is_dgps();
    redraw();
}

const vestro::Picture* ControlGPSState::current_picture() const
{
    // States that give fixes are checked before the switch, so they show DGPS or POSITION; a state
    // that is none of these and outside 0 ... 3 draws no picture.
    if (gives_fixes(static_cast<GpsState>(state_)))
        return &pictures_[dgps_ ? pic_dgps : pic_position];
    switch (state_) {
    case 0:
        return &pictures_[pic_unknown];
    case 1:
        return &pictures_[pic_no_gps];
    case 2:
        return &pictures_[pic_no_data];
    case 3:
        return &pictures_[pic_no_position];
    default:
        return nullptr;
    }
}

void ControlGPSState::paint(vestro::Canvas& canvas, vestro::Point clip_position,
                            vestro::Size clip_size)
{
    // The button is painted first, so the state picture lies over it.
    ControlButton::paint(canvas, clip_position, clip_size);
    if (const vestro::Picture* picture = current_picture())
        picture->draw(canvas, position(), size());
}

void ControlGPSState::load_properties()
{
    ControlButton::load_properties();
    load_pictures();
}

void ControlGPSState::load_pictures()
{
    pictures_[pic_no_gps] = get_picture(u"NO_GPS", vestro::Picture());
    pictures_[pic_no_data] = get_picture(u"NO_DATA", vestro::Picture());
    pictures_[pic_no_position] = get_picture(u"NO_POSITION", vestro::Picture());
    pictures_[pic_position] = get_picture(u"POSITION", vestro::Picture());
    pictures_[pic_dgps] = get_picture(u"DGPS", pictures_[pic_position]);
    pictures_[pic_unknown] = get_picture(u"UNKNOWN", pictures_[pic_no_gps]);
}

// The argument is ignored, so no later call makes the control take the focus.
void ControlGPSState::set_want_focus(bool /*want*/)
{
    ControlButton::set_want_focus(false);
}

} // namespace gps::controls
