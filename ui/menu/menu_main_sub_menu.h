#pragma once

// A menu entry that opens a sub-menu, filled by its listener (the form, through the control's
// default) in `before_menu_popup_broadcast` just before it is shown.

#include "ui/menu/menu_main_button.h"

namespace vestro {

class MenuMainSubMenu : public MenuMainButton {
public:
    using MenuMainButton::MenuMainButton;

    bool is_popup() const override { return true; }
};

} // namespace vestro
