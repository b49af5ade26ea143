#pragma once

// Pocket PC above version 4, OK or Yes button: the left soft button's entry, and the shell's
// OK button in the title band as well.

#include "ui/controls/control_button_impl_menu5_pocket.h"
#include "ui/controls/shell_ok_hook.h"

namespace vestro {

class ControlButtonImplMenu5PocketOK : public ControlButtonImplMenu5Pocket {
public:
    ControlButtonImplMenu5PocketOK(ControlButtonBase& owner, bool draws, bool can_focus);

private:
    ShellOkHook hook_;
};

} // namespace vestro
