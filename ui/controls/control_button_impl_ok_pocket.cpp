/*
 * Pocket PC OK or Yes button up to version 4: it holds a ShellOkHook for the owner's form window,
 * and `solid` sets both draws and can_focus.
 */
#include "ui/controls/control_button_impl_ok_pocket.h"

#include "base/os/log.h"

namespace vestro {

namespace {

// Logs `solid` and returns it unchanged, so the log is written inside the constructor's
// initializer list.
bool logged_solid(bool solid)
{
    os::log() << u"ControlButtonImplOKPocket solid=" << (solid ? u"true" : u"false") << u"\n";
    return solid;
}

} // namespace

ControlButtonImplOKPocket::ControlButtonImplOKPocket(ControlButtonBase& owner, bool solid)
    : ControlButtonImpl(owner, logged_solid(solid), solid), hook_(owner, form_window())
{}

} // namespace vestro
