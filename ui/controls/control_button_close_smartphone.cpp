/*
 * Smartphone close entry: when the button clicks, a WM_CLOSE message is logged and then posted to
 * the form's window, asking it to close.
 */
#include "ui/controls/control_button_close_smartphone.h"

#include "base/os/log.h"
#include "platform/window/message.h"

namespace vestro {

void ControlButtonCloseSmartphone::on_action(const ClickInfo& info)
{
    os::log() << u"ControlButtonCloseSmartphone WM_CLOSE sent\n";
    platform::post_message(form_window(), platform::WM_CLOSE, 0, 0);
}

} // namespace vestro
