#pragma once

// Picks one text out of a list: a left and a right arrow step through it (wrapping around at
// the ends, or stopping there with the arrow disabled) and repeat while held; the middle button
// shows the chosen text. The three buttons "btnLeft", "btnRight" and "btnItem" take their
// places and looks from the cyclobox's template section; none of them takes the focus, the
// cyclobox does: Left and Right press the arrows and Enter the middle button.
//
// Every step by an arrow is reported as `on_change_broadcast`, except the repeats of a held
// arrow, whose run is reported once when the arrow is let go. A click on the middle button is
// passed on as the cyclobox's own click.
//
// Forms fill `items` directly and then call `update_selection`. UI thread only.

#include "ui/controls/control_button.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/cyclobox_button.h"

#include <string>
#include <vector>

namespace vestro {

class ControlCyclobox : public ControlPanel {
public:
    ControlCyclobox(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlCyclobox() override;

    void on_click_broadcast(Control& sender, const ClickInfo& info) override;
    // Lets go of the three buttons, which clicks one that a key held.
    void on_focus_lost() override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;

    // Brings the index into the list, shows its text and enables the arrows that can move.
    void update_selection();
    // A different index is taken; a change of the item is reported.
    void set_selected(int index);
    // Selects the first item equal to `text`; false, changing nothing, when there is none.
    bool select_item(const std::u16string& text);
    int get_selected() const { return selected_; }
    void set_wrap(bool wrap) { wrap_ = wrap; }
    bool wrap() const { return wrap_; }

    CycloboxButton& left_button() { return btn_left_; }
    CycloboxButton& right_button() { return btn_right_; }
    ControlButton& item_button() { return btn_item_; }

    std::vector<std::u16string> items;

private:
    int normalised(long long index) const;
    // The arrow `sender` clicked: one step, reported unless it is a repeat.
    void step(const CycloboxButton& arrow, int direction);

    CycloboxButton btn_left_;
    CycloboxButton btn_right_;
    ControlButton btn_item_;
    int selected_ = 0;
    bool wrap_ = true;
};

} // namespace vestro
