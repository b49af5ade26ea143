/*
 * Check box behaviour. Its properties are read after the button's own, so the unchecked text is
 * the button's current text, and the implementation is replaced each time they are read.
 * set_checked is the single place the state changes; it updates the implementation, then the shown
 * text, the drawing and the container, in that order.
 */
#include "ui/controls/control_check_box.h"

#include "ui/controls/control_check_box_impl_menu_smartphone.h"
#include "ui/form/container.h"

namespace vestro {

ControlCheckBox::ControlCheckBox(Container& container, const std::u16string& name, ControlMode mode)
    : ControlButtonBase(container, name, mode)
{
    read_check_box_properties();
    // Replaces whatever implementation the button holds with the check box's own choice for the
    // running edition.
    replace_impl([this] { return create_impl(*this, ButtonEdition::running()); });
}

ControlCheckBox::~ControlCheckBox() = default;

void ControlCheckBox::load_properties()
{
    ControlButtonBase::load_properties();
    read_check_box_properties();
    replace_impl([this] { return create_impl(*this, ButtonEdition::running()); });
}

void ControlCheckBox::read_check_box_properties()
{
    // The current state is the default, so a reload without a "Checked" key keeps it.
    checked_ = get_int(u"Checked", checked_ ? 1 : 0) != 0;
    checked_skins_ = read_state_skins(u"Checked");
    unchecked_text_ = text();
    checked_text_ = get_string(u"CheckedText", u"");
    // Without a CheckedText, both states show the same text, and set_checked then leaves the text
    // alone.
    if (checked_text_.empty())
        checked_text_ = unchecked_text_;
}

std::unique_ptr<ControlButtonImpl> ControlCheckBox::create_impl(ControlCheckBox& box,
                                                                const ButtonEdition& edition)
{
    // Outside Smartphone, or with BUTTON_NO_MENU, the box is drawn and focusable. The qualified
    // Control::want_focus call below skips the button's own override.
    if (!edition.smartphone || box.action() == ButtonAction::BUTTON_NO_MENU)
        return std::make_unique<ControlButtonImpl>(box, true, true);
    // Smartphone has no pointer: a check box meant to take the focus is a menu entry instead.
    if (box.mode() == ControlMode::BY_ID && box.Control::want_focus())
        return std::make_unique<ControlCheckBoxImplMenuSmartphone>(box);
    return std::make_unique<ControlButtonImpl>(box, true, false);
}

const StateSkins& ControlCheckBox::get_state_skins() const
{
    return checked_ ? checked_skins_ : ControlButtonBase::get_state_skins();
}

void ControlCheckBox::set_checked(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    // The implementation is told first; a menu entry then rebuilds and reads the already updated
    // check mark.
    impl().on_checked_changed(checked_);
    // This calls the base set_text, because this class's override would overwrite both texts.
    if (checked_text_ != unchecked_text_)
        ControlButtonBase::set_text(checked_ ? checked_text_ : unchecked_text_);
    invalidate();
    on_checked_changed();
}

void ControlCheckBox::on_checked_changed()
{
    container().on_change_broadcast(*this);
}

void ControlCheckBox::on_action(const ClickInfo& info)
{
    // The state is toggled before the base click, so the click event already sees the new state.
    set_checked(!checked_);
    ControlButtonBase::on_action(info);
}

void ControlCheckBox::set_text(const std::u16string& text)
{
    unchecked_text_ = text;
    checked_text_ = text;
    ControlButtonBase::set_text(text);
}

void ControlCheckBox::set_state_text(const std::u16string& text, bool checked)
{
    (checked ? checked_text_ : unchecked_text_) = text;
    // Example: while unchecked, set_state_text(u"On", true) sets checked_text_ to "On", and the
    // shown text stays the unchecked one.
    ControlButtonBase::set_text(checked_ ? checked_text_ : unchecked_text_);
}

} // namespace vestro
