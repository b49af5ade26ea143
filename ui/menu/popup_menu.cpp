/*
 * Turns a MenuItem tree into a platform popup menu, shows it at a point of a form window and maps
 * the returned command back to the chosen entry. append_menu_entries walks the tree depth first,
 * giving each leaf the current size of the ids list as its command number and recording its id and
 * listener at that same index. popup_menu seeds both lists with a no-choice slot at place 0, so
 * real entries number from 1.
 */
#include "ui/menu/popup_menu.h"

#include "platform/menu/menu_owner.h"
#include "platform/menu/popup_menu.h"
#include "platform/window/window.h"
#include "ui/form/form.h"

namespace vestro {

namespace {

unsigned entry_flags(const MenuItem& entry)
{
    unsigned flags = platform::MF_STRING;
    // A disabled entry is grayed but still appended, so it keeps its command number.
    if (!entry.enabled)
        flags |= platform::MF_GRAYED;
    if (entry.checked)
        flags |= platform::MF_CHECKED;
    return flags;
}

std::u16string entry_label(const MenuItem& entry)
{
    if (entry.shortcut.empty())
        return entry.text;
    // The shortcut follows a tab; for example the text Open with the shortcut Ctrl+O gives Open, a
    // tab, then Ctrl+O.
    return entry.text + u"\t" + entry.shortcut;
}

void append_entry(const MenuItem& entry, platform::MenuHandle menu,
                  std::vector<std::u16string>& ids, std::vector<Listener*>* listeners)
{
    if (entry.sub_items.empty()) {
        // The number is read before the push, so it equals the index where the id lands; the
        // listeners list, when given, grows in step.
        platform::append_menu(menu, entry_flags(entry), ids.size(), entry_label(entry));
        ids.push_back(entry.id);
        if (listeners)
            listeners->push_back(entry.listener);
        return;
    }
    // The sub-menu is filled before it is attached, from the same ids list, so its entries
    // continue the parent's numbering.
    platform::MenuOwner sub_menu(platform::create_popup_menu());
    append_menu_entries(entry, sub_menu.get(), ids, listeners);
    // release is called only when the append succeeds; on failure the sub-menu stays with
    // sub_menu.
    if (platform::append_menu(menu, entry_flags(entry) | platform::MF_POPUP,
                              static_cast<std::uintptr_t>(sub_menu.get()), entry_label(entry)))
        sub_menu.release();
}

unsigned alignment_flags(HAlignment h_alignment, VAlignment v_alignment)
{
    // Horizontal alignment replaces the left default, while vertical alignment is added to it; TOP
    // adds nothing.
    unsigned flags = platform::TPM_LEFTALIGN;
    if (h_alignment == HAlignment::CENTER)
        flags = platform::TPM_CENTERALIGN;
    else if (h_alignment == HAlignment::RIGHT)
        flags = platform::TPM_RIGHTALIGN;
    if (v_alignment == VAlignment::VCENTER)
        flags |= platform::TPM_VCENTERALIGN;
    else if (v_alignment == VAlignment::BOTTOM)
        flags |= platform::TPM_BOTTOMALIGN;
    return flags;
}

} // namespace

void append_menu_entries(const MenuItem& entry, platform::MenuHandle menu,
                         std::vector<std::u16string>& ids, std::vector<Listener*>* listeners)
{
    const int count = entry.sub_items.count();
    for (int i = 0; i < count; ++i) {
        const MenuItem& sub = entry.sub_items[i];
        append_entry(sub, menu, ids, listeners);
        if (sub.separator_after && i + 1 != count)
            platform::append_menu(menu, platform::MF_SEPARATOR, 0, u"");
    }
}

std::u16string popup_menu(Form& form, const MenuItem& root, Point point, HAlignment h_alignment,
                          VAlignment v_alignment, Listener** listener)
{
    if (listener)
        *listener = nullptr;
    if (form.is_ending())
        return std::u16string();
    // Command 0 is no choice.
    std::vector<std::u16string> ids{std::u16string()};
    // Null at place 0 keeps the listeners list index-aligned with ids.
    std::vector<Listener*> listeners{nullptr};
    platform::MenuOwner menu(platform::create_popup_menu());
    append_menu_entries(root, menu.get(), ids, &listeners);

    // The point arrives in client coordinates, and the popup call takes screen coordinates.
    const platform::Point screen = platform::client_to_screen(form.window(), to_platform(point));
    const std::uintptr_t chosen = platform::track_popup_menu(
        menu.get(), platform::TPM_RETURNCMD | alignment_flags(h_alignment, v_alignment), screen.x,
        screen.y, form.window());
    // A dismissed menu returns 0, and any number outside the list is also treated as 0, giving an
    // empty id and a null listener.
    const std::size_t index = chosen < ids.size() ? chosen : 0;
    if (listener)
        *listener = listeners[index];
    return ids[index];
}

std::u16string show_popup_menu(Form& form, const MenuItem& root, Point point, Listener** listener)
{
    return popup_menu(form, root, point, HAlignment::LEFT, VAlignment::TOP, listener);
}

} // namespace vestro
