/*
 * Smartphone check box entry: each state change asks for a menu rebuild. describe adds the box's
 * current check mark to the plain button entry, so the rebuilt menu shows the new state.
 */
#include "ui/controls/control_check_box_impl_menu_smartphone.h"

#include "ui/controls/control_check_box.h"
#include "ui/menu/menu_item.h"

namespace vestro {

ControlCheckBoxImplMenuSmartphone::ControlCheckBoxImplMenuSmartphone(ControlCheckBox& owner)
    : ControlButtonImplMenuSmartphone(owner, u""), check_box_(&owner)
{}

void ControlCheckBoxImplMenuSmartphone::on_checked_changed(bool checked)
{
    request_rebuild();
}

MenuItem ControlCheckBoxImplMenuSmartphone::describe() const
{
    MenuItem entry = ControlButtonImplMenuSmartphone::describe();
    entry.checked = check_box_->is_checked();
    return entry;
}

} // namespace vestro
