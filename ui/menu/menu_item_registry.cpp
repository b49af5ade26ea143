/*
 * Keeps the form's menu items sorted by order and asks the form for a rebuild on every change. It
 * also fills a popup entry through the items that share its id.
 */
#include "ui/menu/menu_item_registry.h"

#include "ui/form/form.h"
#include "ui/form/listener.h"
#include "ui/menu/menu_assembly.h"

#include <algorithm>

namespace vestro {

void MenuItemRegistry::add(MenuManager::Item& item)
{
    items_.push_back(&item);
    // The sort is stable, so items of equal order stay in the order they were added.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto* a, const auto* b) { return a->get_order() < b->get_order(); });
    request_menu_rebuild(*this);
}

void MenuItemRegistry::remove(MenuManager::Item& item)
{
    // std::erase removes every copy of the pointer and does nothing when the item is absent.
    std::erase(items_, &item);
    request_menu_rebuild(*this);
}

void MenuItemRegistry::prepare_popup(MenuItem& entry) const
{
    for (const MenuManager::Item* item : items_) {
        // Each item is described anew and only its id is compared. When several items share the
        // id, all of their listeners fill the same entry.
        const MenuItem described = item->describe();
        if (described.id != entry.id)
            continue;
        if (described.listener)
            described.listener->before_menu_popup_broadcast(entry);
        // Because set_default_listener keeps an existing listener, the first matching item's
        // listener becomes the default of entries left without one.
        set_default_listener(entry, described.listener);
    }
}

void request_menu_rebuild(const MenuItemRegistry& registry)
{
    // With no form set, the change is only recorded in the list.
    if (Form* form = registry.form())
        form->rebuild_menu();
}

} // namespace vestro
