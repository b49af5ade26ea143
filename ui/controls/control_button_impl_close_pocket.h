#pragma once

// Pocket PC close button: a click asks the form window to close.

#include "ui/controls/control_button_impl.h"

namespace vestro {

class ControlButtonImplClosePocket : public ControlButtonImpl {
public:
    explicit ControlButtonImplClosePocket(ControlButtonBase& owner)
        : ControlButtonImpl(owner, true, true)
    {}
    void on_action(const ClickInfo& info) override;
};

} // namespace vestro
