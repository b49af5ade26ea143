/*
 * The OK or Yes entry of the left soft button also holds a ShellOkHook for the owner and the form
 * window. The hook is built after the base class, so form_window() can already reach its owner.
 */
#include "ui/controls/control_button_impl_menu5_pocket_ok.h"

#include "ui/menu/menu_assembly.h"

namespace vestro {

ControlButtonImplMenu5PocketOK::ControlButtonImplMenu5PocketOK(ControlButtonBase& owner, bool draws,
                                                               bool can_focus)
    : ControlButtonImplMenu5Pocket(owner, action_smartphone_ok, draws, can_focus),
      hook_(owner, form_window())
{}

} // namespace vestro
