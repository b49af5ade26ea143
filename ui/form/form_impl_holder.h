#pragma once

// The first base of every form: it owns the form's window implementation and its menu item
// registry, so that the native window exists, and controls can leave the registry, before the
// form's container part is built and after it is destroyed.

#include "base/fundo/nocopy.h"
#include "ui/menu/menu_item_registry.h"

#include <memory>

namespace vestro {

class Form;
class FormImpl;

class FormImplHolder : fundo::Nocopy {
public:
    FormImpl& impl() const { return *impl_; }
    MenuItemRegistry& menu_items() { return menu_items_; }
    const MenuItemRegistry& menu_items() const { return menu_items_; }

protected:
    // Creates the implementation (and its window) for a form with that owner.
    explicit FormImplHolder(Form* owner);
    // Clears the implementation's pointer back to the form, then deletes it.
    ~FormImplHolder();

private:
    std::unique_ptr<FormImpl> impl_;
    MenuItemRegistry menu_items_;
};

} // namespace vestro
