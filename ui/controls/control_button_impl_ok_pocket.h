#pragma once

// Pocket PC OK or Yes button on systems up to version 4: the shell's OK button in the title
// band stands for it; `solid` says whether the skin draws it as well.

#include "ui/controls/control_button_impl.h"
#include "ui/controls/shell_ok_hook.h"

namespace vestro {

class ControlButtonImplOKPocket : public ControlButtonImpl {
public:
    ControlButtonImplOKPocket(ControlButtonBase& owner, bool solid);

private:
    ShellOkHook hook_;
};

} // namespace vestro
