#pragma once

// Smartphone: a check box shown as a checkable entry of the right soft key's menu, never
// drawn and never focused; the entry's check mark follows the box.

#include "ui/controls/control_button_impl_menu_smartphone.h"

namespace vestro {

class ControlCheckBox;

class ControlCheckBoxImplMenuSmartphone : public ControlButtonImplMenuSmartphone {
public:
    explicit ControlCheckBoxImplMenuSmartphone(ControlCheckBox& owner);

    void on_checked_changed(bool checked) override;
    MenuItem describe() const override;

private:
    ControlCheckBox* check_box_;
};

} // namespace vestro
