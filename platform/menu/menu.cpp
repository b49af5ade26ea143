/*
 * Keeps every menu in one process-wide table, keyed by handle and guarded by one mutex that each
 * public function holds for its whole call. Handles come from a counter that starts at 1, as 0 is
 * none. A sub-menu's record names its parent. Destroying a record also destroys, depth first,
 * every sub-menu its entries hold.
 */
#include "platform/menu/menu.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct MenuRecord {
    std::vector<MenuEntry> entries;
    MenuHandle parent = MenuHandle::none;
};

struct Menus {
    std::mutex mutex;
    std::map<MenuHandle, MenuRecord> records;
    std::uint32_t next = 1;

    MenuRecord* find(MenuHandle menu)
    {
        const auto found = records.find(menu);
        return found == records.end() ? nullptr : &found->second;
    }

    void destroy(MenuHandle menu)
    {
        const auto found = records.find(menu);
        if (found == records.end())
            return;
        // Entries are moved out before the erase, which ends the record. Entries without a
        // sub-menu hold none, which is never in the table, so the recursion stops there.
        const std::vector<MenuEntry> entries = std::move(found->second.entries);
        records.erase(found);
        for (const MenuEntry& entry : entries)
            destroy(entry.sub_menu);
    }

    // Whether `menu` is `ancestor` or lies below it.
    bool within(MenuHandle menu, MenuHandle ancestor)
    {
        // Climbs parent links from `menu`; a missing record ends the climb.
        for (MenuHandle at = menu; at != MenuHandle::none;) {
            if (at == ancestor)
                return true;
            MenuRecord* record = find(at);
            at = record ? record->parent : MenuHandle::none;
        }
        return false;
    }
};

Menus& menus()
{
    static Menus m;
    return m;
}

} // namespace

MenuHandle create_popup_menu()
{
    Menus& m = menus();
    std::lock_guard<std::mutex> hold(m.mutex);
    const MenuHandle menu{m.next++};
    m.records.emplace(menu, MenuRecord{});
    return menu;
}

bool destroy_menu(MenuHandle menu)
{
    Menus& m = menus();
    std::lock_guard<std::mutex> hold(m.mutex);
    MenuRecord* record = m.find(menu);
    if (!record)
        return false;
    // A top-level menu has parent none, so find fails and no entry is removed. A sub-menu first
    // leaves its parent's entries, so the parent holds no handle to a destroyed menu.
    if (MenuRecord* parent = m.find(record->parent))
        std::erase_if(parent->entries, [&](const MenuEntry& e) { return e.sub_menu == menu; });
    m.destroy(menu);
    return true;
}

bool is_menu(MenuHandle menu)
{
    Menus& m = menus();
    std::lock_guard<std::mutex> hold(m.mutex);
    return m.find(menu) != nullptr;
}

bool append_menu(MenuHandle menu, unsigned flags, std::uintptr_t id, std::u16string_view text)
{
    Menus& m = menus();
    std::lock_guard<std::mutex> hold(m.mutex);
    MenuRecord* record = m.find(menu);
    if (!record)
        return false;
    MenuEntry entry;
    // MF_BYPOSITION means nothing on a stored entry, so it is dropped.
    entry.flags = flags & ~MF_BYPOSITION;
    if (flags & MF_SEPARATOR) {
        // A separator keeps only its flag; id and text stay empty.
        entry.flags = MF_SEPARATOR;
    } else if (flags & MF_POPUP) {
        const MenuHandle sub{static_cast<std::uint32_t>(id)};
        MenuRecord* child = m.find(sub);
        // The child must exist, have no parent yet, and be neither `menu` nor one of its
        // ancestors. Appending A into B, where B is already under A, would close a loop, and
        // within(B, A) refuses it.
        if (!child || child->parent != MenuHandle::none || m.within(menu, sub))
            return false;
        child->parent = menu;
        entry.sub_menu = sub;
        entry.text = text;
    } else {
        entry.id = id;
        entry.text = text;
    }
    record->entries.push_back(std::move(entry));
    return true;
}

bool remove_menu(MenuHandle menu, unsigned item, unsigned flags)
{
    Menus& m = menus();
    std::lock_guard<std::mutex> hold(m.mutex);
    MenuRecord* record = m.find(menu);
    if (!record)
        return false;
    auto& entries = record->entries;
    auto at = entries.end();
    if (flags & MF_BYPOSITION) {
        if (item < entries.size())
            at = entries.begin() + item;
    } else {
        // Matched by command only among command entries; separators and sub-menu entries are
        // skipped, whatever their id.
        at = std::find_if(entries.begin(), entries.end(), [&](const MenuEntry& e) {
            return !e.separator() && e.sub_menu == MenuHandle::none && e.id == item;
        });
    }
    if (at == entries.end())
        return false;
    const MenuHandle sub = at->sub_menu;
    entries.erase(at);
    // Destroying none does nothing; a sub-menu goes with its entry.
    m.destroy(sub);
    return true;
}

int get_menu_item_count(MenuHandle menu)
{
    Menus& m = menus();
    std::lock_guard<std::mutex> hold(m.mutex);
    MenuRecord* record = m.find(menu);
    return record ? static_cast<int>(record->entries.size()) : -1;
}

std::optional<MenuEntry> get_menu_entry(MenuHandle menu, int position)
{
    Menus& m = menus();
    std::lock_guard<std::mutex> hold(m.mutex);
    MenuRecord* record = m.find(menu);
    if (!record || position < 0 || position >= static_cast<int>(record->entries.size()))
        return std::nullopt;
    // A copy, so the caller holds no reference into the locked table.
    return record->entries[position];
}

} // namespace platform
