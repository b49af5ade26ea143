/*
 * Pocket PC close button: a click logs and then posts WM_CLOSE to the form window. The button is
 * drawn and can take the focus.
 */
#include "ui/controls/control_button_impl_close_pocket.h"

#include "base/os/log.h"
#include "platform/window/message.h"

namespace vestro {

void ControlButtonImplClosePocket::on_action(const ClickInfo& info)
{
    os::log() << u"ControlButtonImplClosePocket WM_CLOSE sent\n";
    platform::post_message(form_window(), platform::WM_CLOSE, 0, 0);
}

} // namespace vestro
