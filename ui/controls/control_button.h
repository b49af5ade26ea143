#pragma once

// The plain skinned button, whose implementation the factory chooses by its action and the
// edition. On Smartphone whether a button wants the focus decides whether it becomes a menu
// entry, so a change of that flag makes the implementation anew.

#include "ui/controls/control_button_base.h"

namespace vestro {

class ControlButton : public ControlButtonBase {
public:
    ControlButton(Container& container, const std::u16string& name, ControlMode mode);

    void set_want_focus(bool want) override;
    void load_properties() override;
};

} // namespace vestro
