/*
 * Disables the enabled windows of every other form on construction and records their handles. On
 * destruction it re-enables only the recorded handles that still belong to a live form.
 */
#include "ui/form/other_forms_disabled.h"

#include "platform/window/window.h"
#include "ui/form/form.h"

namespace vestro {

OtherFormsDisabled::OtherFormsDisabled(const Form& form)
{
    for (Form* other : Form::all_forms())
        if (other != &form && platform::is_window_enabled(other->window())) {
            platform::enable_window(other->window(), false);
            disabled_.push_back(other->window());
        }
}

OtherFormsDisabled::~OtherFormsDisabled()
{
    // Each handle is matched against the forms alive now, so a window whose form was destroyed
    // meanwhile is never touched.
    for (platform::WindowHandle window : disabled_)
        for (Form* other : Form::all_forms())
            if (other->window() == window)
                platform::enable_window(window, true);
}

} // namespace vestro
