#pragma once

// Pocket PC above version 4: a button shown as an entry of the two soft buttons' menus.

#include "ui/controls/control_button_impl_menu_item.h"

namespace vestro {

class ControlButtonImplMenu5Pocket : public ControlButtonImplMenuItem {
public:
    ControlButtonImplMenu5Pocket(ControlButtonBase& owner, std::u16string action, bool draws,
                                 bool can_focus)
        : ControlButtonImplMenuItem(owner, std::move(action), draws, can_focus)
    {}
};

} // namespace vestro
