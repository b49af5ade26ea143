/*
 * Assembles menu trees from a registry's items. A plain item becomes an entry. A popup item is
 * first filled by its listener, then joins as a sub-menu or is merged into the target. The two
 * soft-key builders pick items by action, and each then collapses or captions its root through
 * finish_soft_key.
 */
#include "ui/menu/menu_assembly.h"

#include "ui/form/form.h"
#include "ui/form/listener.h"

#include <string_view>

namespace vestro {

namespace {

bool is_soft_key_action(std::u16string_view action)
{
    return action == action_smartphone_ok || action == action_smartphone_menu ||
           action == action_smartphone_tab;
}

// Without a form the default text is used untranslated.
std::u16string translate_or(const MenuItemRegistry& registry, const std::u16string& key,
                            const std::u16string& default_text)
{
    Form* form = registry.form();
    return form ? form->properties().translate_or(key, default_text) : default_text;
}

// One entry stands for the key itself; several get the key's caption.
void finish_soft_key(const MenuItemRegistry& registry, MenuItem& root, const char16_t* caption_key,
                     const char16_t* caption_default)
{
    // An empty root is left untouched, so the caller can tell that the key has no menu.
    if (root.sub_items.empty())
        return;
    if (root.sub_items.count() == 1) {
        // The single sub-entry is copied out first because it lives inside root, which the
        // assignment overwrites. Afterwards root is that entry, so the key acts directly with the
        // entry's id and listener.
        MenuItem only = root.sub_items[0];
        root = std::move(only);
        return;
    }
    // Only an untitled root gets the translated key caption; a text already taken from a merged
    // popup is kept.
    if (root.text.empty())
        root.text = translate_or(registry, caption_key, caption_default);
}

} // namespace

void add_item_to_menu(const MenuManager::Item& item, MenuItem& menu, bool as_sub_menu)
{
    MenuItem described = item.describe();
    // Plain items skip the popup broadcast; their described entry is added as it is.
    if (!item.is_popup()) {
        menu.sub_items.add(std::move(described));
        return;
    }
    // The listener fills the entry's sub-entries before they are copied or moved below.
    if (described.listener)
        described.listener->before_menu_popup_broadcast(described);
    // Saved before described may be moved from, for the default-listener pass that follows.
    Listener* listener = described.listener;
    if (as_sub_menu) {
        menu.sub_items.add(std::move(described));
    } else {
        // Merging copies each sub-entry, so the popup's own entry is dropped and its children sit
        // directly in menu.
        for (const MenuItem& sub : described.sub_items)
            menu.sub_items.add(sub);
        if (menu.text.empty())
            menu.text = described.text;
    }
    // This runs over the whole of menu, so the item's listener also becomes the default of entries
    // that came from earlier items and still lack one.
    set_default_listener(menu, listener);
}

// Sets the flag on the current last entry, so a later add starts after a separator.
void mark_last_separator(MenuItem& menu)
{
    if (!menu.sub_items.empty())
        menu.sub_items[menu.sub_items.count() - 1].separator_after = true;
}

// Recursive; an entry that already has a listener keeps it, but its children still get this one
// when they have none.
void set_default_listener(MenuItem& entry, Listener* listener)
{
    if (!entry.listener)
        entry.listener = listener;
    for (MenuItem& sub : entry.sub_items)
        set_default_listener(sub, listener);
}

void build_ok_menu(const MenuItemRegistry& registry, MenuItem& root)
{
    // Registry order decides the order of the left soft key's entries.
    for (const MenuManager::Item* item : registry.items())
        if (item->get_action() == action_smartphone_ok)
            add_item_to_menu(*item, root, false);
    finish_soft_key(registry, root, u"menuSoftButtonOk", u"Action");
}

void build_menu_menu(const MenuItemRegistry& registry, MenuItem& root)
{
    // Items with any non-soft-key action come first, each as its own sub-menu, in registry order.
    for (const MenuManager::Item* item : registry.items())
        if (!is_soft_key_action(item->get_action()))
            add_item_to_menu(*item, root, true);
    for (const MenuManager::Item* item : registry.items())
        if (item->get_action() == action_smartphone_menu)
            add_item_to_menu(*item, root, false);
    // Each tab item is framed: a separator before it (after whatever precedes it) and one after
    // its merged entries.
    for (const MenuManager::Item* item : registry.items()) {
        if (item->get_action() != action_smartphone_tab)
            continue;
        mark_last_separator(root);
        add_item_to_menu(*item, root, false);
        mark_last_separator(root);
    }
    finish_soft_key(registry, root, u"menuSoftButtonMenu", u"Menu");
}

} // namespace vestro
