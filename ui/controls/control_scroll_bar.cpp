/*
 * Implements a scroll bar whose five parts are buttons that report back to the bar. A press or
 * timer repeat on a part calls press, which moves the position by one step or one page. A move of
 * the pressed thumb calls drag_thumb, which turns the thumb's pixel position into a value. Every
 * change goes through clamp_position, which restores the invariants, raises on_position_changed
 * when the position moves and lays the parts out. layout_parts turns position and page into
 * fractions of the span for the vertical or horizontal layout.
 */
#include "ui/controls/control_scroll_bar.h"

#include <algorithm>

namespace vestro {

// --- The parts --------------------------------------------------------------------------------

ControlScrollBar::Button::Button(ControlScrollBar& owner, const std::u16string& kind)
    : ControlButton(owner.panel_container(), kind, ControlMode::BY_KIND), owner_(owner)
{
    set_want_focus(false);
}

void ControlScrollBar::Button::on_pointer_down(Point point, bool double_tap)
{
    if (repeat_delay_ != 0) {
        // The timer ticks every repeat_delay_ (0.1) and the count starts at 5, so the first repeat
        // comes on the sixth tick, 0.6 s after the press, and then one comes on each tick.
        repeat_countdown_ = 5;
        start_timer(repeat_delay_);
    }
    // The pointer's offset inside the part is kept so that a dragged thumb keeps the same spot
    // under the pointer.
    grab_offset_ = point - position();
    owner_.press(*this);
    ControlButton::on_pointer_down(point, double_tap);
}

void ControlScrollBar::Button::on_pointer_up(Point point, bool double_tap)
{
    stop_timer();
    ControlButton::on_pointer_up(point, double_tap);
}

void ControlScrollBar::Button::on_timer()
{
    if (!is_pressed())
        return;
    // The count keeps falling while the part is held, and each tick below zero repeats the press;
    // a disabled part counts down but does not repeat.
    --repeat_countdown_;
    if (repeat_countdown_ < 0 && is_enabled())
        owner_.press(*this);
}

void ControlScrollBar::Button::on_pointer_move(Point point)
{
    ControlButton::on_pointer_move(point);
    // Only the thumb follows the pointer; the point minus the grab offset is where its top-left
    // corner would be.
    if (is_pressed() && this == &owner_.thumb_)
        owner_.drag_thumb(point - grab_offset_);
}

// --- The bar ----------------------------------------------------------------------------------

ControlScrollBar::ControlScrollBar(Container& container, const std::u16string& name,
                                   ControlMode mode)
    : ControlPanel(container, name, mode), min_button_(*this, get_string(u"KindMin", u"")),
      max_button_(*this, get_string(u"KindMax", u"")),
      space_before_(*this, get_string(u"KindSpace", u"")),
      space_after_(*this, get_string(u"KindSpace", u"")),
      thumb_(*this, get_string(u"KindTrack", u""))
{
    read_scroll_properties();
    // Calling this class's set_rect here places the bar and lays the parts out over its current
    // rectangle.
    set_rect(position(), size());
}

ControlScrollBar::~ControlScrollBar() = default;

void ControlScrollBar::load_properties()
{
    ControlPanel::load_properties();
    read_scroll_properties();
}

void ControlScrollBar::read_scroll_properties()
{
    vertical_ = get_int(u"Vertical", 0) != 0;
    const int min_size = get_scaled_int(u"MinButtonSize", 0);
    const int max_size = get_scaled_int(u"MaxButtonSize", 0);
    // Each arrow starts square; the layout then stretches its cross size to the bar's thickness.
    min_button_size_ = Point{min_size, min_size};
    max_button_size_ = Point{max_size, max_size};
    report_unsupported(u"Min");
    report_unsupported(u"Max");
    report_unsupported(u"Page");
    // The parts are laid out again even if the position stands, since the orientation or arrow
    // sizes may have changed.
    clamp_position(position_, true);
}

void ControlScrollBar::on_position_changed()
{
    on_scroll_broadcast(*this);
}

// --- Range, page, position ------------------------------------------------------------------

void ControlScrollBar::set_position(int position)
{
    clamp_position(position, false);
}

void ControlScrollBar::set_range(int min, int max)
{
    if (min == min_ && max == max_)
        return;
    min_ = min;
    max_ = max;
    // A new range can pull the position in; the parts are laid out again either way.
    clamp_position(position_, true);
    invalidate();
}

void ControlScrollBar::set_page(int page)
{
    if (page == page_)
        return;
    page_ = page;
    clamp_position(position_, true);
}

void ControlScrollBar::clamp_position(std::int64_t requested, bool relayout)
{
    // The work is done in 64 bits so that a span or a position plus or minus a step or page cannot
    // overflow int. Example: min 0, max 100, page 150 makes the page 100, and every request lands
    // on 0; with page 20, a request of 95 becomes 80.
    max_ = std::max(max_, min_);
    const std::int64_t span = std::int64_t{max_} - min_;
    if (page_ > span)
        page_ = static_cast<int>(span);
    page_ = std::max(page_, 0);
    const std::int64_t clamped =
        std::min(std::max(requested, std::int64_t{min_}), std::int64_t{max_} - page_);
    if (clamped != position_) {
        position_ = static_cast<int>(clamped);
        on_position_changed();
        layout_parts();
    } else if (relayout) {
        layout_parts();
    }
}

void ControlScrollBar::press(const Button& part)
{
    // The part is found by its address; pressing the thumb asks for nothing.
    if (&part == &min_button_)
        clamp_position(std::int64_t{position_} - step_, false);
    else if (&part == &max_button_)
        clamp_position(std::int64_t{position_} + step_, false);
    else if (&part == &space_before_)
        clamp_position(std::int64_t{position_} - page_, false);
    else if (&part == &space_after_)
        clamp_position(std::int64_t{position_} + page_, false);
}

// --- Dragging the thumb -------------------------------------------------------------------

int ControlScrollBar::thumb_border_along() const
{
    // The thumb's border along the bar, taken from its first state skin, is kept out of the
    // travel.
    const Size border = thumb_.get_state_skins()[0].picture.get_border_size();
    return vertical_ ? border.y : border.x;
}

int ControlScrollBar::travel() const
{
    if (vertical_)
        return size().y - min_button_size_.y - max_button_size_.y - thumb_border_along();
    return size().x - min_button_size_.x - max_button_size_.x - thumb_border_along();
}

void ControlScrollBar::drag_thumb(Point thumb_position)
{
    const int t = travel();
    double v = 0;
    if (t != 0) {
        // Example: with a travel of 100, an offset of 50 past the min arrow and a range of 0..200,
        // the request is 100; with page 120, the clamp holds it to 80.
        const int offset = vertical_ ? thumb_position.y - position().y - min_button_size_.y
                                     : thumb_position.x - position().x - min_button_size_.x;
        v = static_cast<double>(offset) / t;
    }
    v = std::clamp(v, 0.0, 1.0);
    const double span = static_cast<double>(std::int64_t{max_} - min_);
    clamp_position(std::int64_t{min_} + static_cast<std::int64_t>(span * v), false);
}

// --- Layout -------------------------------------------------------------------------------

void ControlScrollBar::set_rect(Point position, Size size)
{
    place(position, size);
    layout_parts();
}

void ControlScrollBar::layout_parts()
{
    // With an empty span the thumb sits at the start and fills the whole track (fp 0, fg 1).
    double fp = 0;
    double fg = 1;
    const std::int64_t span = std::int64_t{max_} - min_;
    if (span != 0) {
        fp = static_cast<double>(std::int64_t{position_} - min_) / static_cast<double>(span);
        fg = static_cast<double>(page_) / static_cast<double>(span);
    }
    const Point at = position();
    const Size bar = size();
    if (vertical_ && bar.y > 0) {
        layout_vertical(at, bar, fp, fg);
    } else if (!vertical_ && bar.x > 0) {
        layout_horizontal(at, bar, fp, fg);
    } else {
        // A bar with no length along its axis stacks the parts at the origin, keeping the arrow
        // sizes and the last thumb size.
        min_button_.set_rect(Point{0, 0}, min_button_size_);
        max_button_.set_rect(Point{0, 0}, max_button_size_);
        space_before_.set_rect(Point{0, 0}, Size{0, 0});
        thumb_.set_rect(Point{0, 0}, thumb_size_);
        space_after_.set_rect(Point{0, 0}, Size{0, 0});
    }
}

void ControlScrollBar::layout_vertical(Point at, Size bar, double fp, double fg)
{
    // The arrows take the bar's full thickness; their length along the bar stays as the skin set
    // it.
    min_button_size_.x = bar.x;
    max_button_size_.x = bar.x;
    // Example: a bar at y 0 that is 200 high, with arrows of 20 and a thumb border of 10, gives t
    // = 150. fp 0.25 and fg 0.5 put the thumb at 57 (37.5 truncated) and leave 37 after it from
    // 143, so the thumb is 86 high, its border included.
    const int t =
        std::max(bar.y - min_button_size_.y - max_button_size_.y - thumb_border_along(), 0);
    const int track_top = at.y + min_button_size_.y;
    const int thumb_top = static_cast<int>(track_top + t * fp);
    const int after = static_cast<int>(t * (1 - fp - fg));
    const int after_top = at.y + bar.y - max_button_size_.y - after;
    thumb_size_ = Size{bar.x, after_top - thumb_top};
    min_button_.set_rect(at, min_button_size_);
    max_button_.set_rect(Point{at.x, at.y + bar.y - max_button_size_.y}, max_button_size_);
    space_before_.set_rect(Point{at.x, track_top}, Size{bar.x, thumb_top - track_top});
    thumb_.set_rect(Point{at.x, thumb_top}, thumb_size_);
    space_after_.set_rect(Point{at.x, after_top}, Size{bar.x, after});
}

void ControlScrollBar::layout_horizontal(Point at, Size bar, double fp, double fg)
{
    // This is the vertical layout with the axes swapped.
    min_button_size_.y = bar.y;
    max_button_size_.y = bar.y;
    const int t =
        std::max(bar.x - min_button_size_.x - max_button_size_.x - thumb_border_along(), 0);
    const int track_left = at.x + min_button_size_.x;
    const int thumb_left = static_cast<int>(track_left + t * fp);
    const int after = static_cast<int>(t * (1 - fp - fg));
    const int after_left = at.x + bar.x - max_button_size_.x - after;
    thumb_size_ = Size{after_left - thumb_left, bar.y};
    min_button_.set_rect(at, min_button_size_);
    max_button_.set_rect(Point{at.x + bar.x - max_button_size_.x, at.y}, max_button_size_);
    space_before_.set_rect(Point{track_left, at.y}, Size{thumb_left - track_left, bar.y});
    thumb_.set_rect(Point{thumb_left, at.y}, thumb_size_);
    space_after_.set_rect(Point{after_left, at.y}, Size{after, bar.y});
}

} // namespace vestro
