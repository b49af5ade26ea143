/*
 * Chooses the platform implementation of a skinned button. ControlButtonImpl::create takes the
 * running edition from FormImpl, then create_smartphone or create_pocket switches on the button's
 * action. Caption, close, OK, Yes and Cancel get dedicated classes. Window-part actions get a
 * plain implementation that is neither drawn nor focusable, and the remaining actions get a plain
 * one that is drawn. The button's action and mode must already be read when create runs, since
 * both decide the result.
 */
#include "ui/controls/control_button_impl.h"

#include "ui/controls/control_button_base.h"
#include "ui/controls/control_button_close_smartphone.h"
#include "ui/controls/control_button_impl_caption_pocket.h"
#include "ui/controls/control_button_impl_caption_smartphone.h"
#include "ui/controls/control_button_impl_close_pocket.h"
#include "ui/controls/control_button_impl_menu5_pocket.h"
#include "ui/controls/control_button_impl_menu5_pocket_ok.h"
#include "ui/controls/control_button_impl_menu_smartphone.h"
#include "ui/controls/control_button_impl_ok_pocket.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"
#include "ui/menu/menu_assembly.h"

namespace vestro {

namespace {

using Impl = std::unique_ptr<ControlButtonImpl>;

// `draws` lets the skin paint and hit-test the button, and `can_focus` lets it take the focus;
// both go unchanged to the base class.
Impl plain(ControlButtonBase& button, bool draws, bool can_focus)
{
    return std::make_unique<ControlButtonImpl>(button, draws, can_focus);
}

// Relies on the enum listing every border and corner action without a gap from BORDER_LEFT to
// CORNER_TOP_RIGHT; an action declared outside that range is not treated as a window part.
bool is_window_part(ButtonAction action)
{
    return action >= ButtonAction::BORDER_LEFT && action <= ButtonAction::CORNER_TOP_RIGHT;
}

// On Smartphone, OK and Yes become the soft-key entry with the OK action and Cancel the one with
// the menu action, while minimize, maximize and system menu are neither drawn nor focusable.
Impl create_smartphone(ControlButtonBase& button)
{
    switch (button.action()) {
    case ButtonAction::CAPTION:
        return std::make_unique<ControlButtonImplCaptionSmartphone>(button);
    case ButtonAction::BUTTON_CLOSE:
        return std::make_unique<ControlButtonCloseSmartphone>(button);
    case ButtonAction::BUTTON_MINIMIZE:
    case ButtonAction::BUTTON_MAXIMIZE:
    case ButtonAction::BUTTON_SYSMENU:
        return plain(button, false, false);
    case ButtonAction::BUTTON_OK:
    case ButtonAction::BUTTON_YES:
        return std::make_unique<ControlButtonImplMenuSmartphone>(button, action_smartphone_ok);
    case ButtonAction::BUTTON_CANCEL:
        return std::make_unique<ControlButtonImplMenuSmartphone>(button, action_smartphone_menu);
    case ButtonAction::BUTTON_NO_MENU:
        // BUTTON_NO_MENU keeps a drawn, focusable button and so opts out of the menu conversion
        // that the default branch applies.
        return plain(button, true, true);
    default:
        if (is_window_part(button.action()))
            return plain(button, false, false);
        // A plain button that would take the focus becomes a menu entry: Smartphone has no
        // pointer to press it with.
        if (button.mode() == ControlMode::BY_ID && button.Control::want_focus())
            return std::make_unique<ControlButtonImplMenuSmartphone>(button, u"");
        // Any other button here is drawn but never focused.
        return plain(button, true, false);
    }
}

// On Pocket PC, `os_after_4` selects soft-button menu entries for OK, Yes and Cancel. Below that
// version, OK and Yes use the shell's OK button and Cancel is an ordinary drawn button.
Impl create_pocket(ControlButtonBase& button, bool os_after_4)
{
    switch (button.action()) {
    case ButtonAction::CAPTION:
        return std::make_unique<ControlButtonImplCaptionPocket>(button);
    case ButtonAction::BUTTON_CLOSE:
        return std::make_unique<ControlButtonImplClosePocket>(button);
    case ButtonAction::BUTTON_SYSMENU:
        return plain(button, false, false);
    case ButtonAction::BUTTON_OK:
        // In both branches OK is neither drawn nor focusable, while Yes is drawn and focusable.
        if (os_after_4)
            return std::make_unique<ControlButtonImplMenu5PocketOK>(button, false, false);
        return std::make_unique<ControlButtonImplOKPocket>(button, false);
    case ButtonAction::BUTTON_YES:
        if (os_after_4)
            return std::make_unique<ControlButtonImplMenu5PocketOK>(button, true, true);
        return std::make_unique<ControlButtonImplOKPocket>(button, true);
    case ButtonAction::BUTTON_CANCEL:
        if (os_after_4)
            return std::make_unique<ControlButtonImplMenu5Pocket>(button, action_smartphone_menu,
                                                                  true, true);
        return plain(button, true, true);
    default:
        if (is_window_part(button.action()))
            return plain(button, false, false);
        return plain(button, true, true);
    }
}

} // namespace

// Both flags are asked of FormImpl on each call; nothing is cached here.
ButtonEdition ButtonEdition::running()
{
    return ButtonEdition{FormImpl::is_smartphone(), FormImpl::is_os_after_4()};
}

std::unique_ptr<ControlButtonImpl> ControlButtonImpl::create(ControlButtonBase& button)
{
    return create(button, ButtonEdition::running());
}

// The explicit edition lets a caller build the implementation for an edition other than the
// running one. The smartphone flag is checked first, and os_after_4 matters only for Pocket PC.
std::unique_ptr<ControlButtonImpl> ControlButtonImpl::create(ControlButtonBase& button,
                                                             const ButtonEdition& edition)
{
    if (edition.smartphone)
        return create_smartphone(button);
    return create_pocket(button, edition.os_after_4);
}

// The handle is looked up through the owner on each call, so it follows the form the button
// belongs to at that moment.
platform::WindowHandle ControlButtonImpl::form_window() const
{
    Form* form = owner_->get_form();
    return form ? form->window() : 0;
}

} // namespace vestro
