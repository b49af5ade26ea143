#pragma once

// Smartphone close button: an entry of the right soft key's menu that asks the form window to
// close.

#include "ui/controls/control_button_impl_menu_smartphone.h"

namespace vestro {

class ControlButtonCloseSmartphone : public ControlButtonImplMenuSmartphone {
public:
    explicit ControlButtonCloseSmartphone(ControlButtonBase& owner)
        : ControlButtonImplMenuSmartphone(owner, u"")
    {}
    void on_action(const ClickInfo& info) override;
};

} // namespace vestro
