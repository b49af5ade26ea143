/*
 * Ties the shell's done button on a form window to a control button: the constructor shows it and
 * subclasses the window, the destructor hides it and detaches, and the OK command fires the
 * button.
 */
#include "ui/controls/shell_ok_hook.h"

#include "platform/menu/done_button.h"
#include "ui/controls/control_button_base.h"

namespace vestro {

ShellOkHook::ShellOkHook(ControlButtonBase& button, platform::WindowHandle form_window)
    : button_(&button), window_(form_window)
{
    // Without a window nothing is shown or attached, and the destructor does nothing either.
    if (!window_)
        return;
    platform::shell_done_button(window_, platform::SHDB_SHOW);
    attach(window_);
}

ShellOkHook::~ShellOkHook()
{
    if (!window_)
        return;
    platform::shell_done_button(window_, platform::SHDB_HIDE);
    detach();
}

platform::LResult ShellOkHook::on_message(std::uint32_t message, platform::WParam wparam,
                                          platform::LParam lparam, bool& call_default)
{
    // The low 16 bits of wparam are the command id; call_default is left untouched.
    if (message == platform::WM_COMMAND && (wparam & 0xFFFF) == platform::IDOK)
        button_->fire_action();
    return 0;
}

} // namespace vestro
