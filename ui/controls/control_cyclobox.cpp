/*
 * Implements a selector that holds an index into the public `items` list, shows that item on the
 * middle button and steps it with the two arrow buttons. Every move of the index, whether from
 * set_selected, select_item or an arrow click through step, passes through normalised and then
 * update_selection, which refreshes the shown text and which arrows are enabled. Keys reach the
 * cyclobox itself, press and release the child buttons, and their clicks come back through
 * on_click_broadcast.
 */
#include "ui/controls/control_cyclobox.h"

#include <algorithm>

namespace vestro {

ControlCyclobox::ControlCyclobox(Container& container, const std::u16string& name, ControlMode mode)
    : ControlPanel(container, name, mode),
      btn_left_(panel_container(), u"btnLeft", ControlMode::BY_ID),
      btn_right_(panel_container(), u"btnRight", ControlMode::BY_ID),
      btn_item_(panel_container(), u"btnItem", ControlMode::BY_ID)
{
    // Focus stays on the cyclobox, so its own key handlers receive Left, Right and Enter and press
    // these buttons.
    btn_left_.set_want_focus(false);
    btn_right_.set_want_focus(false);
    btn_item_.set_want_focus(false);
    // With no items yet, this shows an empty text and disables both arrows: selected_ is 0, last
    // is -1 and any is false.
    update_selection();
}

ControlCyclobox::~ControlCyclobox() = default;

// --- Selection -------------------------------------------------------------------------------

int ControlCyclobox::normalised(long long index) const
{
    const long long count = static_cast<long long>(items.size());
    if (count == 0)
        return 0;
    if (wrap_) {
        // C++ % keeps the sign of the dividend, so with 3 items an index of -1 leaves rest -1,
        // which is moved to 2, while 4 gives 1.
        const long long rest = index % count;
        return static_cast<int>(rest < 0 ? rest + count : rest);
    }
    // Without wrapping the index stops at the ends: with 3 items, -1 becomes 0 and 5 becomes 2.
    return static_cast<int>(std::clamp(index, 0LL, count - 1));
}

void ControlCyclobox::update_selection()
{
    // This runs first because forms change items directly, and the old index may now be past the
    // end.
    selected_ = normalised(selected_);
    const bool any = !items.empty();
    const int last = static_cast<int>(items.size()) - 1;
    btn_item_.set_text(any ? items[static_cast<std::size_t>(selected_)] : std::u16string());
    // With wrapping and at least one item both arrows stay enabled. Otherwise left needs an item
    // before the selection and right one after it, so a single item without wrapping disables
    // both.
    btn_left_.set_enabled(selected_ > 0 || (wrap_ && any));
    btn_right_.set_enabled(selected_ < last || (wrap_ && any));
}

void ControlCyclobox::set_selected(int index)
{
    // The raw index is compared here. With wrapping and 3 items, set_selected(3) while at 0
    // normalises back to 0 and reports nothing.
    if (index == selected_)
        return;
    const int before = selected_;
    selected_ = normalised(index);
    update_selection();
    if (selected_ != before)
        on_change_broadcast(*this);
}

bool ControlCyclobox::select_item(const std::u16string& text)
{
    const auto found = std::find(items.begin(), items.end(), text);
    if (found == items.end())
        return false;
    set_selected(static_cast<int>(found - items.begin()));
    return true;
}

// --- The buttons -----------------------------------------------------------------------------

void ControlCyclobox::step(const CycloboxButton& arrow, int direction)
{
    // The click that ends a run of repeats only reports where the repeats left the selection.
    if (!arrow.is_ending_run()) {
        selected_ = normalised(static_cast<long long>(selected_) + direction);
        update_selection();
    }
    // Repeats are silent; every other step is reported, a double tap's second one included.
    if (!arrow.is_ticking())
        on_change_broadcast(*this);
}

void ControlCyclobox::on_click_broadcast(Control& sender, const ClickInfo& info)
{
    if (&sender == &btn_left_)
        step(btn_left_, -1);
    else if (&sender == &btn_right_)
        step(btn_right_, 1);
    else if (&sender == &btn_item_)
        ControlPanel::on_click_broadcast(*this, info);
}

bool ControlCyclobox::on_key_down(KeyCode key)
{
    if (!is_enabled())
        return false;
    if (key == KeyCode::left)
        btn_left_.set_pressed(true);
    else if (key == KeyCode::right)
        btn_right_.set_pressed(true);
    else if (key == KeyCode::enter)
        btn_item_.set_pressed(true);
    else
        return false;
    return true;
}

bool ControlCyclobox::on_key_up(KeyCode key)
{
    // Release does not check is_enabled, so a button pressed before the cyclobox was disabled is
    // still let go.
    if (key == KeyCode::left)
        btn_left_.set_pressed(false);
    else if (key == KeyCode::right)
        btn_right_.set_pressed(false);
    else if (key == KeyCode::enter)
        btn_item_.set_pressed(false);
    else
        return false;
    return true;
}

void ControlCyclobox::on_focus_lost()
{
    btn_left_.set_pressed(false);
    btn_right_.set_pressed(false);
    btn_item_.set_pressed(false);
    ControlPanel::on_focus_lost();
}

} // namespace vestro
