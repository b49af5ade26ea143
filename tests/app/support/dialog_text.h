#pragma once

// The text that a dialog's text frame shows, as a message box or a question shows it to the user.

#include <string>

#include "ui/controls/control_frame.h"
#include "ui/form/form.h"

namespace app_test {

// The text of the dialog's "frmText" frame; empty when it has none.
inline std::u16string dialog_text(const vestro::Form& dialog)
{
    const auto* text = dynamic_cast<const vestro::ControlFrame*>(dialog.find_control(u"frmText"));
    return text ? text->text() : u"";
}

} // namespace app_test
