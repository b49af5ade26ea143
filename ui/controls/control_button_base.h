#pragma once

// The base of every skinned button: three independent press sources (pointer, Enter key,
// program), six state looks, a text inside inner borders with its alignment, the skin's
// action and the platform implementation that the concrete class creates. The text is one
// line, or two when the skin puts the words it keeps whole (a mark's time) below the rest.
//
// A click happens only on the change from pressed to released, once however many sources
// held the button, and only while the button is enabled. Only a pointer release checks the
// point (and the picture's transparency there); key, program and menu clicks happen at the
// control's centre.
//
// UI thread only.

#include "ui/controls/button_action.h"
#include "ui/controls/click_info.h"
#include "ui/controls/control_button_impl.h"
#include "ui/controls/state_skin.h"
#include "ui/form/control.h"

#include <memory>
#include <string>

namespace vestro {

class ControlButtonBase : public Control {
public:
    ControlButtonBase(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlButtonBase() override;

    // A menu command with the button's own id clicks it; no command goes on to the container.
    void on_menu_item_click_broadcast(const std::u16string& id) override;
    bool want_focus() const override;
    // Losing the focus lets go of the Enter press without a click.
    void on_focus_lost() override;
    void on_visible_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;
    void paint(Canvas& canvas, Point clip_position, Size clip_size) override;
    bool contains(Point point) const override;
    void on_pointer_enter() override { redraw(); }
    void on_pointer_move(Point point) override;
    void on_pointer_leave(Control* hovered) override { redraw(); }
    void on_pointer_down(Point point, bool double_tap) override;
    void on_pointer_up(Point point, bool double_tap) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    void load_properties() override;

    // A different text is stored, told to the implementation and drawn.
    virtual void set_text(const std::u16string& text);
    // The implementation's part, then the click event.
    virtual void on_action(const ClickInfo& info);
    // Default: the press-change event through the button's own slot.
    virtual void on_press_changed(bool pressed);
    virtual const StateSkins& get_state_skins() const { return state_skins_; }

    // The program's press; releasing the last press clicks.
    void set_pressed(bool pressed);
    // A click at the centre, when enabled.
    void fire_action();

    bool is_pressed() const { return pointer_pressed_ || key_pressed_ || program_pressed_; }
    const std::u16string& text() const { return text_; }
    ButtonAction action() const { return action_; }
    HAlignment h_alignment() const { return h_alignment_; }
    VAlignment v_alignment() const { return v_alignment_; }
    Point border_min() const { return border_min_; }
    Point border_max() const { return border_max_; }
    ControlButtonImpl& impl() const { return *impl_; }
    // The state whose look paint and hit test use now.
    ButtonState current_state() const;

protected:
    // The old implementation goes before `make` runs, so that it never sees it.
    template <typename Make>
    void replace_impl(Make make)
    {
        impl_.reset();
        impl_ = make();
    }
    // Reads a state set under `prefix` (empty, or the check box's "Checked").
    StateSkins read_state_skins(const std::u16string& prefix) const;

private:
    void read_button_properties();
    void paint_text(Canvas& canvas, const StateSkin& look) const;
    void draw_line(Canvas& canvas, const StateSkin& look, const std::u16string& line, Point at,
                   Size room, int v_alignment, std::size_t kept_tail) const;
    void report_press_change(bool was_pressed);

    Point border_min_;
    Point border_max_;
    std::unique_ptr<ControlButtonImpl> impl_;
    ButtonAction action_ = ButtonAction::NOTHING;
    StateSkins state_skins_;
    HAlignment h_alignment_ = HAlignment::CENTER;
    VAlignment v_alignment_ = VAlignment::VCENTER;
    bool ellipsis_ = false; // skin "Ellipsis": a text too wide ends in U+2026
    // skin "EllipsisKeepsLastWord": the number of the text's last words that stay whole after
    // the ellipsis (a time after a name; a port's "@ speed" after its name), 0 for none
    int ellipsis_kept_words_ = 0;
    // skin "KeptWordsBelow": a text too wide for one line shows those kept words on a line of
    // their own below the rest, which takes the ellipsis alone
    bool kept_words_below_ = false;
    bool pointer_pressed_ = false;
    bool key_pressed_ = false;
    bool program_pressed_ = false;
    std::u16string text_;
};

} // namespace vestro
