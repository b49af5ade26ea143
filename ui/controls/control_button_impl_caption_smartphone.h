#pragma once

// Smartphone caption button: not drawn; its text is the form window's title, and the shell's
// "tray" window is told to show it.

#include "ui/controls/control_button_impl.h"

namespace vestro {

class ControlButtonImplCaptionSmartphone : public ControlButtonImpl {
public:
    explicit ControlButtonImplCaptionSmartphone(ControlButtonBase& owner);
    void on_text_changed(const std::u16string& text) override;
};

} // namespace vestro
