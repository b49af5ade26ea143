/*
 * Tracks one press of the pen: down stores the start point and tells the listener, move keeps the
 * offset from that point current for redrawing, and only up reports a drag or click.
 */
#include "app/track_view/track_pen.h"

#include <cstdlib>

namespace {

constexpr int drag_above = 1;
constexpr int click_below = 15;

} // namespace

void TrackPen::down(vestro::Point point)
{
    if (listener_ == nullptr)
        return;
    pressed_ = true;
    pen_down_ = point;
    listener_->on_pen_down(point);
}

bool TrackPen::move(vestro::Point point)
{
    if (listener_ == nullptr || !pressed_)
        return false;
    offset_ = point - pen_down_;
    return true;
}

bool TrackPen::up(vestro::Point point)
{
    if (listener_ == nullptr || !pressed_)
        return false;
    // Cleared before the listener is called, so a second up without a new down returns false and
    // reports nothing.
    pressed_ = false;
    offset_ = point - pen_down_;
    if (std::abs(offset_.x) > drag_above || std::abs(offset_.y) > drag_above)
        listener_->on_track_drag(offset_);
    if (std::abs(offset_.x) < click_below && std::abs(offset_.y) < click_below)
        listener_->on_track_click(point);
    return true;
}
