/*
 * Keeps a button's menu entry in its form's registry while the button is visible, and describes
 * that entry when asked. registered_ records what was added, so a visibility call that repeats the
 * current state does nothing, and the destructor removes the entry only if it was added.
 */
#include "ui/controls/control_button_impl_menu_item.h"

#include "ui/controls/control_button_base.h"
#include "ui/form/form.h"
#include "ui/menu/menu_item_registry.h"

namespace vestro {

namespace {

constexpr int button_entry_order = 1000000;

} // namespace

ControlButtonImplMenuItem::ControlButtonImplMenuItem(ControlButtonBase& owner,
                                                     std::u16string action, bool draws,
                                                     bool can_focus)
    : ControlButtonImpl(owner, draws, can_focus), action_(std::move(action))
{
    // A button that is already visible registers at once. During construction this call runs this
    // class's on_visible_changed, not a subclass override.
    if (owner.is_visible())
        on_visible_changed(true);
}

ControlButtonImplMenuItem::~ControlButtonImplMenuItem()
{
    if (registered_)
        on_visible_changed(false);
}

MenuItemRegistry* ControlButtonImplMenuItem::registry() const
{
    Form* form = owner().get_form();
    return form ? &form->menu_items() : nullptr;
}

void ControlButtonImplMenuItem::request_rebuild() const
{
    if (MenuItemRegistry* items = registry())
        request_menu_rebuild(*items);
}

void ControlButtonImplMenuItem::on_visible_changed(bool visible)
{
    MenuItemRegistry* items = registry();
    // A button outside a form has no registry, so the call is dropped and registered_ keeps its
    // old value.
    if (!items || visible == registered_)
        return;
    registered_ = visible;
    if (visible)
        items->add(*this);
    else
        items->remove(*this);
}

void ControlButtonImplMenuItem::on_text_changed(const std::u16string& text)
{
    request_rebuild();
}

void ControlButtonImplMenuItem::on_enabled_changed(bool enabled)
{
    request_rebuild();
}

MenuItem ControlButtonImplMenuItem::describe() const
{
    MenuItem entry(owner().id(), owner().text());
    entry.enabled = owner().is_enabled();
    // The owner is the listener, so choosing the entry reaches the button.
    entry.listener = &owner();
    return entry;
}

int ControlButtonImplMenuItem::get_order() const
{
    // For example, a button with z_order 3 gets order 1000003.
    return owner().z_order() + button_entry_order;
}

} // namespace vestro
