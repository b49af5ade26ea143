/*
 * Keeps a bar's value in 0..1 and turns pointer drags into value requests. Properties are read at
 * construction and after each base load_properties. A press that is not a double tap starts the
 * drag, and that press and each move during the drag report value_at of the pointer. Any release
 * ends the drag.
 */
#include "ui/controls/control_progress_base.h"

namespace vestro {

ControlProgressBase::ControlProgressBase(Container& container, const std::u16string& name,
                                         ControlMode mode)
    : Control(container, name, mode)
{
    read_base_properties();
}

ControlProgressBase::~ControlProgressBase() = default;

void ControlProgressBase::load_properties()
{
    Control::load_properties();
    read_base_properties();
}

void ControlProgressBase::read_base_properties()
{
    background_ = get_picture(u"Background", Picture());
    track_ = get_picture(u"Track", Picture());
    track_disabled_ = get_picture(u"TrackDisabled", Picture());
}

void ControlProgressBase::set_progress(double value)
{
    // Written so that not a number, which passes every comparison, becomes 0.
    if (!(value > 0.0))
        value = 0.0;
    else if (value > 1.0)
        value = 1.0;
    // An unchanged value neither reports nor repaints, so setting the same value again does
    // nothing.
    if (value == value_)
        return;
    value_ = value;
    on_progress_changed();
    invalidate();
}

void ControlProgressBase::on_progress_changed()
{
    on_press_change_broadcast(*this);
}

void ControlProgressBase::on_user_progress(double value)
{
    on_progress_change_broadcast(*this, value);
}

void ControlProgressBase::on_pointer_down(Point point, bool double_tap)
{
    if (double_tap)
        return;
    dragging_ = true;
    on_user_progress(value_at(point));
}

void ControlProgressBase::on_pointer_move(Point point)
{
    if (dragging_)
        on_user_progress(value_at(point));
}

void ControlProgressBase::on_pointer_up(Point point, bool double_tap)
{
    dragging_ = false;
}

} // namespace vestro
