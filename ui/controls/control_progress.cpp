/*
 * Draws a value bar in one of four orientations and maps pointer positions back to values.
 * filled_rect turns a value into the filled rectangle, leaving the knob's length out of the
 * travel. knob_rect places the knob at the fill's end, and paint and paint_bar draw the
 * background, progress and knob from these rectangles. value_at inverts the same mapping for the
 * base class's drag. Properties are read at construction and after each base load_properties.
 */
#include "ui/controls/control_progress.h"

#include <algorithm>

namespace vestro {

namespace {

// `length` times `value`, truncated toward zero.
int part_of(int length, double value)
{
    return static_cast<int>(length * value);
}

} // namespace

ControlProgress::ControlProgress(Container& container, const std::u16string& name, ControlMode mode)
    : ControlProgressBase(container, name, mode)
{
    read_progress_properties();
}

ControlProgress::~ControlProgress() = default;

void ControlProgress::load_properties()
{
    ControlProgressBase::load_properties();
    read_progress_properties();
}

void ControlProgress::read_progress_properties()
{
    orientation_ = get_int(u"Orientation", from_left);
    progress_ = get_picture(u"Progress", Picture());
    track_size_ = get_scaled_int(u"TrackSize", 0);
}

Rect ControlProgress::filled_rect(double value, int kind) const
{
    const Point p = position();
    const Size s = size();
    // The knob's length is kept out of the travel. Width 110 with TrackSize 10 gives a travel of
    // 100, so at value 0.5 the fill from the left is 50 wide and knob_rect puts the knob at
    // 50..60.
    const int travel_x = s.x - track_size_;
    const int travel_y = s.y - track_size_;
    switch (kind) {
    case from_top:
        return make_rect(p, Size{s.x, part_of(travel_y, value)});
    case from_right:
        // From the right, the fill starts after the unfilled share: at 0.5 of a travel of 100 it
        // starts 50 in and is 50 wide.
        return make_rect(Point{p.x + part_of(travel_x, 1.0 - value), p.y},
                         Size{part_of(travel_x, value), s.y});
    case from_bottom:
        return make_rect(Point{p.x, p.y + part_of(travel_y, 1.0 - value)},
                         Size{s.x, part_of(travel_y, value)});
    default:
        return make_rect(p, Size{part_of(travel_x, value), s.y});
    }
}

Rect ControlProgress::knob_rect() const
{
    const Rect filled = filled_rect(get_progress(), orientation_);
    // For top and left the knob sits just past the fill's far edge; for right and bottom it sits
    // on the fill's start edge.
    switch (orientation_) {
    case from_top:
        return make_rect(Point{filled.left, filled.bottom}, Size{size().x, track_size_});
    case from_right:
        return make_rect(filled.position(), Size{track_size_, size().y});
    case from_bottom:
        return make_rect(filled.position(), Size{size().x, track_size_});
    default:
        return make_rect(Point{filled.right, filled.top}, Size{track_size_, size().y});
    }
}

void ControlProgress::paint(Canvas& canvas, Point clip_position, Size clip_size)
{
    // Orientations outside 0..3 draw only the background, with no fill and no knob.
    if (orientation_ >= from_top && orientation_ <= from_left) {
        paint_bar(canvas);
        const Rect knob_at = knob_rect();
        knob().draw(canvas, knob_at.position(), knob_at.size());
    } else {
        background().draw(canvas, position(), size());
    }
    Control::paint(canvas, clip_position, clip_size);
}

void ControlProgress::paint_bar(Canvas& canvas) const
{
    const double value = get_progress();
    if (orientation_ == from_top || orientation_ == from_left) {
        background().draw(canvas, position(), size());
        const Rect fill = filled_rect(value, orientation_);
        progress_.draw(canvas, fill.position(), fill.size());
        return;
    }
    // Filled from the far edge: the bar is all progress, and the background covers what lies
    // before the knob, measured from the near edge.
    progress_.draw(canvas, position(), size());
    // Example: from the right, with width 110, TrackSize 10 and value 0.3, the background covers
    // 70 from the left edge and the knob sits at 70..80, so the progress shows from there on.
    const Rect rest = filled_rect(1.0 - value, orientation_ == from_bottom ? from_top : from_left);
    background().draw(canvas, rest.position(), rest.size());
}

double ControlProgress::value_at(Point point) const
{
    // Half the knob's length is taken off so that the point maps to the knob's centre. From the
    // left, x 55 in a bar at 0 that is 110 wide with TrackSize 10 gives 50 / 100 = 0.5.
    const int half = track_size_ / 2;
    const Point p = position();
    const Size s = size();
    // In doubles, so that no difference of coordinates overflows.
    double along = 0.0;
    double travel = 0.0;
    switch (orientation_) {
    case from_top:
        along = double(point.y) - half - p.y;
        travel = double(s.y) - track_size_;
        break;
    case from_right:
        along = double(p.x) + s.x - half - point.x;
        travel = double(s.x) - track_size_;
        break;
    case from_bottom:
        along = double(p.y) + s.y - half - point.y;
        travel = double(s.y) - track_size_;
        break;
    case from_left:
        along = double(point.x) - half - p.x;
        travel = double(s.x) - track_size_;
        break;
    default:
        // Unknown orientations map every point to 0.
        return 0.0;
    }
    // A knob as long as the bar leaves no travel, so 0 is returned instead of dividing. A negative
    // travel is left to the clamp.
    if (travel == 0.0)
        return 0.0;
    return std::clamp(along / travel, 0.0, 1.0);
}

} // namespace vestro
