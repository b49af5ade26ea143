#pragma once

// Smartphone: a button that is never drawn and never focused, shown on a soft key or in the
// right soft key's menu instead.

#include "ui/controls/control_button_impl_menu_item.h"

namespace vestro {

class ControlButtonImplMenuSmartphone : public ControlButtonImplMenuItem {
public:
    ControlButtonImplMenuSmartphone(ControlButtonBase& owner, std::u16string action)
        : ControlButtonImplMenuItem(owner, std::move(action), false, false)
    {}
};

} // namespace vestro
