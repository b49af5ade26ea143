#pragma once

// The framework's single-line text entry. On Pocket PC it draws itself from the skin (state
// pictures, text, selection and a blinking caret) and edits from the form's keys and
// characters: caret and selection moves by character and word, Backspace and Delete, clipboard
// chords, word selection by double tap, drag selection, and a context menu on tap-and-hold or
// the Apps key. On Smartphone a native edit window over its rectangle does the editing and the
// control mirrors that window's text (ControlEditNativeImpl).
//
// Positions are code-unit indices from 0 to the text's length; the selection runs from the
// smaller of anchor and caret to the larger. Whatever the text, caret and anchor stay inside
// it and never fall between the two halves of a surrogate pair.
//
// UI thread only.

#include "ui/controls/click_info.h"
#include "ui/controls/control_edit_impl.h"
#include "ui/form/control.h"
#include "ui/menu/menu_item.h"

#include <memory>
#include <string>
#include <vector>

namespace vestro {

class ControlEdit : public Control {
public:
    ControlEdit(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlEdit() override;

    std::u16string get_text() const { return text_; }
    // The selection follows: positions that were at the old end move to the new end, the
    // others are clamped into the new text. Raises on_text_change when the text changed.
    void set_text(const std::u16string& text);
    int anchor() const { return anchor_; }
    int caret() const { return caret_; }
    void set_selection(int anchor, int caret);
    int scroll() const { return scroll_; }
    bool is_pressed() const { return pressed_; }
    ControlEditImpl* impl() const { return impl_.get(); }
    Point border_min() const { return border_min_; }
    Point border_max() const { return border_max_; }

    // The native window's text became `text`: stored as it is, with the selection kept inside.
    void mirror_text(const std::u16string& text);

    bool on_form_activate() override;
    void on_focus_gained() override;
    void on_focus_lost() override;
    void on_visible_changed(bool visible) override;
    void paint(Canvas& canvas, Point clip_position, Size clip_size) override;
    bool contains(Point point) const override;
    void on_pointer_enter() override { redraw(); }
    void on_pointer_move(Point point) override;
    void on_pointer_leave(Control* hovered) override { redraw(); }
    void on_pointer_down(Point point, bool double_tap) override;
    void on_pointer_up(Point point, bool double_tap) override;
    void on_hold_down(Point point, bool double_tap) override {}
    void on_hold_up(Point point, bool double_tap) override { show_context_menu(point); }
    bool on_text(const std::u16string& text) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override { return false; }
    void on_timer() override;
    void set_rect(Point position, Size size) override;
    void load_properties() override;

    virtual void raise_text_change();
    virtual void raise_click(const ClickInfo& info);

    // The caret blinks over this many timer ticks, shown in the first half.
    static constexpr int blink_period = 10;
    static constexpr int caret_width = 1;

private:
    void read_edit_properties();
    void make_impl();

    // Editing steps.
    void delete_selection();
    void insert_text(const std::u16string& inserted);
    void replace_range(int start, int end, const std::u16string& with);
    void copy_to_clipboard() const;
    void paste_from_clipboard();
    // Cut, Copy, Paste, Delete and Select All at a point of the form, as far as they apply.
    void show_context_menu(Point point);
    MenuItem context_menu() const;
    void run_context_command(const std::u16string& id);
    Point context_menu_point_at_caret();
    void select_word_at_caret();
    bool handle_clipboard_chord(KeyCode key, bool ctrl, bool shift);
    void move_left(bool ctrl, bool shift);
    void move_right(bool ctrl, bool shift);
    int word_start_before(int position) const;
    int word_end_after(int position) const;

    // Geometry and drawing.
    int char_index_at(Point point) const;
    int prefix_width(int length) const;
    void refresh_char_edges(const Font& font);
    void scroll_to_caret(int area_width);
    void draw_text_area(Canvas& canvas, const Font& font, const Color& color);
    const Picture& background_picture() const;
    const Font& current_font() const;
    bool caret_shown() const;
    bool blink_visible() const { return blink_count_ < blink_period / 2; }
    int selection_start() const { return std::min(anchor_, caret_); }
    int selection_end() const { return std::max(anchor_, caret_); }
    int length() const { return static_cast<int>(text_.size()); }
    // Until the first property load has made the implementation, nothing is drawn or edited.
    bool draws() const { return impl_ && impl_->draws(); }
    // Clamped into the text and moved off the middle of a surrogate pair.
    int to_position(int position) const;
    void store_selection(int anchor, int caret);

    std::unique_ptr<ControlEditImpl> impl_;
    Picture normal_;
    Picture highlighted_;
    Picture disabled_;
    Picture selection_;
    Picture normal_focused_;
    Picture highlighted_focused_;
    Font normal_font_;
    Font disabled_font_;
    Color normal_color_;
    Color disabled_color_;
    Color selection_color_;
    Color selection_focused_color_;
    Point press_point_;
    std::u16string text_;
    int anchor_ = 0;
    int caret_ = 0;
    int blink_count_ = 0;
    Point border_min_;
    Point border_max_;
    bool pressed_ = false;
    int scroll_ = 0;
    // Entry i: the width of the first i + 1 code units, for the text and font it was made for.
    std::vector<int> char_edges_;
    std::u16string edges_text_;
    platform::FontHandle edges_font_ = platform::FontHandle::none;
};

} // namespace vestro
