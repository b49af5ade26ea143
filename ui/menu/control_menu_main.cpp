/*
 * Ties the menu control's lifetime to its form: it registers with the form when built and
 * unregisters when destroyed, each time only if a form is found.
 */
#include "ui/menu/control_menu_main.h"

#include "ui/form/form.h"

namespace vestro {

ControlMenuMain::ControlMenuMain(Container& container, const std::u16string& id, ControlMode mode)
    : Control(container, id, mode)
{
    // The control never takes the focus.
    set_want_focus(false);
    if (Form* form = get_form())
        form->register_menu_main(*this);
}

ControlMenuMain::~ControlMenuMain()
{
    if (Form* form = get_form())
        form->unregister_menu_main(*this);
}

} // namespace vestro
