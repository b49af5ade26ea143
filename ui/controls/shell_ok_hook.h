#pragma once

// The shell's OK button for a button: shown on the form window while the hook lives, and its
// command (WM_COMMAND with IDOK) fires the button, which ignores it while disabled. The window
// procedure sees the command too. Several hooks on one window each fire their own button.

#include "ui/form/control_subclass.h"

namespace vestro {

class ControlButtonBase;

class ShellOkHook : public ControlSubclass {
public:
    ShellOkHook(ControlButtonBase& button, platform::WindowHandle form_window);
    ~ShellOkHook() override;

    platform::LResult on_message(std::uint32_t message, platform::WParam wparam,
                                 platform::LParam lparam, bool& call_default) override;

private:
    ControlButtonBase* button_;
    platform::WindowHandle window_;
};

} // namespace vestro
