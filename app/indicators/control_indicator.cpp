/*
 * flash shows the picture and starts the member timer; on_timer_event clears the picture when that
 * timer expires.
 */
#include "app/indicators/control_indicator.h"

ControlIndicator::ControlIndicator(vestro::Container& container, const std::u16string& name,
                                   vestro::ControlMode mode)
    : ControlPicture(container, name, mode), timer_(this)
{}

ControlIndicator::~ControlIndicator() = default;

void ControlIndicator::flash(const vestro::Picture& picture, double seconds)
{
    set_picture(picture);
    timer_.start(seconds);
}

void ControlIndicator::on_timer_event(fundo::Timer* timer)
{
    // A timer other than this control's own leaves the picture as it is.
    if (timer != &timer_)
        return;
    set_picture(vestro::Picture());
}
