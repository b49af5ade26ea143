/*
 * A program-made menu entry that sits in its form's registry exactly while visible. Construction
 * translates the caption and joins when visible. Visibility changes join or leave. Enabling and
 * language changes ask for a rebuild, because describe reads the caption and enabled state each
 * time.
 */
#include "ui/menu/menu_main_button.h"

#include "ui/form/form.h"
#include "ui/menu/menu_item_registry.h"

namespace vestro {

MenuMainButton::MenuMainButton(Container& container, const std::u16string& id,
                               std::u16string caption, int order, std::u16string action)
    : Control(container, id, ControlMode::NO_SKIN), caption_(std::move(caption)),
      action_(std::move(action))
{
    // The order is stored as the z-order, which get_order reads back as the registry sort key.
    set_zorder(order);
    set_want_focus(false);
    translate_caption();
    // An invisible button stays out of the registry until it becomes visible.
    join_registry(is_visible());
}

MenuMainButton::~MenuMainButton()
{
    // Leaving here keeps the registry from holding a pointer to a destroyed button.
    join_registry(false);
}

MenuItemRegistry* MenuMainButton::registry() const
{
    Form* form = get_form();
    return form ? &form->menu_items() : nullptr;
}

// Joining twice would show the entry twice.
void MenuMainButton::join_registry(bool join)
{
    MenuItemRegistry* items = registry();
    // Without a form nothing happens and registered_ keeps its value, so a later call can still
    // join.
    if (!items || join == registered_)
        return;
    registered_ = join;
    if (join)
        items->add(*this);
    else
        items->remove(*this);
}

void MenuMainButton::translate_caption()
{
    // An empty caption stays empty, so no translation is looked up.
    if (!caption_.empty())
        caption_ = translate_or(id(), caption_);
}

void MenuMainButton::on_visible_changed(bool visible)
{
    join_registry(visible);
}

void MenuMainButton::on_enabled_changed(bool enabled)
{
    // The enabled flag is read in describe, so the bar must be rebuilt to show it.
    if (MenuItemRegistry* items = registry())
        request_menu_rebuild(*items);
}

void MenuMainButton::load_properties()
{
    Control::load_properties();
    translate_caption();
    if (MenuItemRegistry* items = registry())
        request_menu_rebuild(*items);
}

MenuItem MenuMainButton::describe() const
{
    MenuItem entry(id(), caption_);
    // describe is const while the entry needs a mutable listener, so the button hands out itself
    // without const.
    entry.listener = const_cast<MenuMainButton*>(this);
    entry.enabled = is_enabled();
    return entry;
}

std::u16string MenuMainButton::get_action() const
{
    // An empty action falls back to the id, so an id equal to a soft-key action also places the
    // button.
    return action_.empty() ? id() : action_;
}

} // namespace vestro
