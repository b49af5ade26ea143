/*
 * Lays out a panel's content area and its two scroll bars from skin properties.
 * read_scroll_properties reads the bar thickness, the panel borders and the borders around each
 * bar, both at construction and after each base load_properties. layout works out the client area
 * and which bars to show from the content's size. It must run before place_scroll_bars, which
 * reads the client position and size that layout stored and sets both bars' rectangles beside
 * them.
 */
#include "ui/controls/control_panel_auto_scroll.h"

namespace vestro {

ControlPanelAutoScroll::ControlPanelAutoScroll(Container& container, const std::u16string& name,
                                               ControlMode mode)
    : ControlPanel(container, name, mode),
      v_scroll_bar_(panel_container(), get_string(u"KindScroll", u""), ControlMode::BY_KIND),
      h_scroll_bar_(panel_container(), get_string(u"KindHScroll", u""), ControlMode::BY_KIND)
{
    v_scroll_bar_.set_want_focus(false);
    h_scroll_bar_.set_want_focus(false);
    read_scroll_properties();
}

ControlPanelAutoScroll::~ControlPanelAutoScroll() = default;

void ControlPanelAutoScroll::load_properties()
{
    ControlPanel::load_properties();
    read_scroll_properties();
}

void ControlPanelAutoScroll::read_scroll_properties()
{
    scroll_width_ = get_scaled_int(u"ScrollWidth", 0);
    // Each second value here defaults to the one read just before it (height to width, each max
    // border to its min border), so the order of these reads matters.
    scroll_height_ = get_scaled_int(u"ScrollHeight", scroll_width_);
    border_min_ = get_point(u"BorderMin", Point{0, 0});
    border_max_ = get_point(u"BorderMax", border_min_);
    scroll_border_min_ = get_point(u"ScrollBorderMin", Point{0, 0});
    scroll_border_max_ = get_point(u"ScrollBorderMax", scroll_border_min_);
}

int ControlPanelAutoScroll::v_bar_room() const
{
    // The full width a vertical bar takes from the client area is the bar plus its scroll borders
    // on both sides; for example, width 16 with borders 2 and 2 takes 20.
    return scroll_border_max_.x + scroll_border_min_.x + scroll_width_;
}

int ControlPanelAutoScroll::h_bar_room() const
{
    return scroll_border_max_.y + scroll_border_min_.y + scroll_height_;
}

void ControlPanelAutoScroll::layout(Control& content, Size content_size)
{
    client_position_ = position() + border_min_;
    client_size_ = size() - border_min_ - border_max_;
    // Example: a panel of 200x100 with no borders, content of 300x90 and bar rooms of 16. No
    // vertical bar is needed at first (100 >= 90). A horizontal one is needed (200 < 300) and
    // leaves 84 of height, so the check below adds the vertical bar and the client area ends as
    // 184x84.
    bool vertical_needed = client_size_.y < content_size.y;
    if (vertical_needed)
        client_size_.x -= v_bar_room();
    const bool horizontal_needed = client_size_.x < content_size.x;
    if (horizontal_needed)
        client_size_.y -= h_bar_room();
    // The horizontal bar's room may leave the content too high after all.
    if (!vertical_needed && client_size_.y < content_size.y) {
        vertical_needed = true;
        client_size_.x -= v_bar_room();
    }
    content.set_rect(client_position_, client_size_);
    v_scroll_bar_.set_visible(vertical_needed);
    h_scroll_bar_.set_visible(horizontal_needed);
}

void ControlPanelAutoScroll::place_scroll_bars()
{
    // Both bars are placed whether they are shown or not: the vertical one to the right of the
    // client area, the horizontal one below it, each inset by the scroll borders.
    v_scroll_bar_.set_rect(
        Point{client_position_.x + client_size_.x + scroll_border_min_.x,
              client_position_.y + scroll_border_min_.y},
        Size{scroll_width_, client_size_.y - scroll_border_min_.y - scroll_border_max_.y});
    h_scroll_bar_.set_rect(
        Point{client_position_.x + scroll_border_min_.x,
              client_position_.y + client_size_.y + scroll_border_min_.y},
        Size{client_size_.x - scroll_border_min_.x - scroll_border_max_.x, scroll_height_});
}

} // namespace vestro
