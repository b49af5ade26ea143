#pragma once

// Pocket PC caption button: not drawn; its text is the form window's title.

#include "ui/controls/control_button_impl.h"

namespace vestro {

class ControlButtonImplCaptionPocket : public ControlButtonImpl {
public:
    explicit ControlButtonImplCaptionPocket(ControlButtonBase& owner);
    void on_text_changed(const std::u16string& text) override;
};

} // namespace vestro
