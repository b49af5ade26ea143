/*
 * Pocket PC caption: the constructor and every later text change copy the button's text into the
 * form window's title. The caption is neither drawn nor focusable.
 */
#include "ui/controls/control_button_impl_caption_pocket.h"

#include "platform/window/window.h"
#include "ui/controls/control_button_base.h"

namespace vestro {

ControlButtonImplCaptionPocket::ControlButtonImplCaptionPocket(ControlButtonBase& owner)
    : ControlButtonImpl(owner, false, false)
{
    on_text_changed(owner.text());
}

void ControlButtonImplCaptionPocket::on_text_changed(const std::u16string& text)
{
    platform::set_window_text(form_window(), text);
}

} // namespace vestro
