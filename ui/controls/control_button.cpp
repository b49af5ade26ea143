/*
 * Each entry point first lets the base update its flags or properties, then rebuilds the
 * implementation, so the factory always sees the current focus wish and action.
 */
#include "ui/controls/control_button.h"

namespace vestro {

ControlButton::ControlButton(Container& container, const std::u16string& name, ControlMode mode)
    : ControlButtonBase(container, name, mode)
{
    replace_impl([this] { return ControlButtonImpl::create(*this); });
}

void ControlButton::set_want_focus(bool want)
{
    ControlButtonBase::set_want_focus(want);
    replace_impl([this] { return ControlButtonImpl::create(*this); });
}

void ControlButton::load_properties()
{
    ControlButtonBase::load_properties();
    replace_impl([this] { return ControlButtonImpl::create(*this); });
}

} // namespace vestro
