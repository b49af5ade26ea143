#pragma once

// A panel with a client area inside its borders and two scroll bars that show only when the
// content does not fit: the vertical one when the content is higher than the client area, the
// horizontal one when it is wider (after the vertical bar took its room, which may in turn make
// the vertical bar needed). The bars take their look and orientation from the skin kinds that
// "KindScroll" and "KindHScroll" name; the owner drives their ranges.
//
// UI thread only.

#include "ui/controls/control_panel.h"
#include "ui/controls/control_scroll_bar.h"

namespace vestro {

class ControlPanelAutoScroll : public ControlPanel {
public:
    ControlPanelAutoScroll(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlPanelAutoScroll() override;

    void load_properties() override;

    // Gives `content` the client area left for content of `content_size` and shows the scroll
    // bars that it needs.
    void layout(Control& content, Size content_size);
    // Places the scroll bars beside and below the client area that `layout` left.
    void place_scroll_bars();

    Point client_position() const { return client_position_; }
    Size client_size() const { return client_size_; }
    ControlScrollBar& v_scroll_bar() { return v_scroll_bar_; }
    ControlScrollBar& h_scroll_bar() { return h_scroll_bar_; }
    const ControlScrollBar& v_scroll_bar() const { return v_scroll_bar_; }
    const ControlScrollBar& h_scroll_bar() const { return h_scroll_bar_; }

private:
    void read_scroll_properties();
    int v_bar_room() const;
    int h_bar_room() const;

    Point client_position_;
    Size client_size_;
    int scroll_width_ = 0;
    int scroll_height_ = 0;
    Point border_min_;
    Point border_max_;
    Point scroll_border_min_;
    Point scroll_border_max_;
    ControlScrollBar v_scroll_bar_;
    ControlScrollBar h_scroll_bar_;
};

} // namespace vestro
