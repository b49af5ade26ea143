#pragma once

// A text on a skin background: one line aligned in the rectangle, or several lines (explicit
// breaks, and with "Wrap" word wrapping to the rectangle's width) stacked at the top, centre
// or bottom, with "Ellipsis" marking what does not fit ("EllipsisKeepsLastWord" words of a
// line staying whole after it, and kept together when the text wraps). With "AutoSize" the
// frame asks the
// layout for room for the whole text. A frame only displays: the pointer never hits it and it
// never takes the focus.
//
// Besides the newline character, the two characters backslash and n end a line, so skin and
// language texts can hold breaks.
//
// UI thread only.

#include "ui/controls/button_action.h"
#include "ui/form/control.h"

#include <string>
#include <vector>

namespace vestro {

class ControlFrame : public Control {
public:
    ControlFrame(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlFrame() override;

    void paint(Canvas& canvas, Point clip_position, Size clip_size) override;
    bool contains(Point point) const override { return false; }
    // The lines depend on the width, so they are laid out again.
    void set_rect(Point position, Size size) override;
    // The larger of the skin "Size" and the room the text asks for, in each direction.
    Size get_skin_size() const override;
    void load_properties() override;
    // Fills `lines` and the text extent from `text` at the current width.
    virtual void layout_text(const std::u16string& text);

    // A different text is laid out and drawn; an equal one changes nothing.
    void set_text(const std::u16string& text);
    // The size the text needs with its explicit breaks only (no width wrapping), borders
    // included; tool tips are sized with it.
    Size measure_text() const;

    const std::u16string& text() const { return text_; }
    const std::vector<std::u16string>& lines() const { return lines_; }
    Size text_extent() const { return text_extent_; }
    const Font& font() const { return font_; }
    Point border_min() const { return border_min_; }
    Point border_max() const { return border_max_; }
    HAlignment h_alignment() const { return h_alignment_; }
    VAlignment v_alignment() const { return v_alignment_; }
    bool wrap() const { return wrap_; }
    bool auto_size() const { return auto_size_; }
    bool ellipsis() const { return ellipsis_; }

private:
    void read_frame_properties();
    int available_width() const;
    void paint_single_line(Canvas& canvas, const Color& color) const;
    void paint_lines(Canvas& canvas, const Color& color) const;
    int first_line_offset() const;
    void draw_line(Canvas& canvas, const Color& color, const std::u16string& line, Point at,
                   Size room, int v_alignment) const;

    Point border_min_;
    Point border_max_;
    Picture background_;
    Font font_;
    Color normal_color_{0, 0, 0, 0};
    Color disabled_color_{0, 0, 0, 0};
    std::u16string text_;
    HAlignment h_alignment_ = HAlignment::CENTER;
    VAlignment v_alignment_ = VAlignment::VCENTER;
    Size text_extent_;
    std::vector<std::u16string> lines_;
    // The heights of `lines_` and their sum, kept with them so that painting measures nothing.
    std::vector<int> line_heights_;
    int lines_height_ = 0;
    std::u16string line_break_text_ = u"\\n";
    bool wrap_ = false;
    bool auto_size_ = false;
    // skin "EllipsisKeepsLastWord": a line's last words that stay whole after the ellipsis
    int ellipsis_kept_words_ = 0;
    bool ellipsis_ = false;
};

} // namespace vestro
