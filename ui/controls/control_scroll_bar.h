#pragma once

// A scroll bar: a panel of five skinned parts (the arrow at the minimum end, the arrow at the
// maximum end, the free space before the thumb, the free space after it, and the thumb), each
// taking its whole look from the skin kind that the bar's "KindMin", "KindMax", "KindSpace" and
// "KindTrack" properties name. It keeps an integer range, a page and a position, with
//     max >= min, 0 <= page <= max - min, min <= position <= max - page
// after every change. An arrow moves the position by one step, the free space by one page;
// a held part repeats (at once, then 0.6 s after the press and every 0.1 s after that); the
// thumb follows the pointer while dragged. Every change of the position raises
// `on_scroll_broadcast` with the bar as sender.
//
// Range and page are the program's: a skin that sets "Min", "Max" or "Page" gets the
// "Unsupported" notice.
//
// UI thread only.

#include "ui/controls/control_button.h"
#include "ui/controls/control_panel.h"

#include <cstdint>

namespace vestro {

class ControlScrollBar : public ControlPanel {
public:
    // One of the five parts. It raises no click event; the bar handles its presses.
    class Button : public ControlButton {
    public:
        Button(ControlScrollBar& owner, const std::u16string& kind);

        void on_pointer_move(Point point) override;
        void on_pointer_down(Point point, bool double_tap) override;
        void on_pointer_up(Point point, bool double_tap) override;
        void on_timer() override;
        void on_action(const ClickInfo& info) override {}

    private:
        ControlScrollBar& owner_;
        Point grab_offset_;
        double repeat_delay_ = 0.1;
        int repeat_countdown_ = 0;
    };

    ControlScrollBar(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlScrollBar() override;

    // Lays the parts out over the new rectangle.
    void set_rect(Point position, Size size) override;
    void load_properties() override;

    // Default: `on_scroll_broadcast` through the bar's own slot.
    virtual void on_position_changed();

    void set_position(int position);
    void set_range(int min, int max);
    void set_page(int page);
    int get_page() const { return page_; }
    int get_position() const { return position_; }
    int get_min() const { return min_; }
    int get_max() const { return max_; }
    bool is_vertical() const { return vertical_; }

    const Button& min_button() const { return min_button_; }
    const Button& max_button() const { return max_button_; }
    const Button& space_before() const { return space_before_; }
    const Button& space_after() const { return space_after_; }
    const Button& thumb() const { return thumb_; }

private:
    void read_scroll_properties();
    // Restores the invariants and moves to `requested` as far as they allow; the parts are laid
    // out again when the position changed, or always with `relayout`.
    void clamp_position(std::int64_t requested, bool relayout);
    // What a press of the part (or one repeat of it) asks for.
    void press(const Button& part);
    // The thumb's top-left would be at `thumb_position`.
    void drag_thumb(Point thumb_position);
    // The length along the bar that the thumb's start moves over; may be negative.
    int travel() const;
    void layout_parts();
    void layout_vertical(Point at, Size size, double fp, double fg);
    void layout_horizontal(Point at, Size size, double fp, double fg);
    int thumb_border_along() const;

    Point min_button_size_;
    Point max_button_size_;
    Point thumb_size_;
    Button min_button_;
    Button max_button_;
    Button space_before_;
    Button space_after_;
    Button thumb_;
    int min_ = 0;
    int max_ = 0;
    int page_ = 1;
    int step_ = 1;
    int position_ = 0;
    bool vertical_ = false;
};

} // namespace vestro
