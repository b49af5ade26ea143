/*
 * Smartphone caption: at construction and on each text change, the button's text becomes the form
 * window's title. After that, the window found as "tray" is posted a WM_USER message that the
 * title changed. The caption is neither drawn nor focusable.
 */
#include "ui/controls/control_button_impl_caption_smartphone.h"

#include "base/os/log.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "ui/controls/control_button_base.h"

#include <string>

namespace vestro {

namespace {

// What the tray window takes as "the title of the active window changed".
constexpr platform::WParam tray_title_changed = 4;

} // namespace

ControlButtonImplCaptionSmartphone::ControlButtonImplCaptionSmartphone(ControlButtonBase& owner)
    : ControlButtonImpl(owner, false, false)
{
    on_text_changed(owner.text());
}

void ControlButtonImplCaptionSmartphone::on_text_changed(const std::u16string& text)
{
    // The handle is read once, so the log line and the title change use the same window. It is 0
    // for a button outside any form.
    const platform::WindowHandle window = form_window();
    const std::string handle = std::to_string(window);
    os::log() << u"Setting gext of hwnd=" << std::u16string(handle.begin(), handle.end())
              << u" to {" << text << u"\n";
    platform::set_window_text(window, text);
    const std::u16string tray = u"tray";
    // The message is posted rather than sent, so the tray handles it later from its own queue.
    // "tray" is passed to find_window as both of its arguments.
    platform::post_message(platform::find_window(tray, &tray), platform::WM_USER,
                           tray_title_changed, 0);
}

} // namespace vestro
