/*
 * Runs the Pocket PC menu bar. It creates the native bar once the form is visible and not full
 * screen, and rebuilds its buttons from the form's registry when update finds it dirty. Commands
 * index two parallel tables, command_ids_ and command_listeners_. Slots below first_command are
 * fillers, bar buttons follow up to bar_command_count_, and the entries of the open drop-down come
 * after. shown_ copies those trailing entries so a drop-down choice can be matched, and it is
 * checked against a fresh assembly when the bar was rebuilt meanwhile. With soft buttons the bar
 * gets two buttons; without, one per registry item.
 */
#include "ui/menu/menu_manager_impl_pocket.h"

#include "base/os/log.h"
#include "platform/menu/menu_owner.h"
#include "platform/window/window.h"
#include "ui/form/form.h"
#include "ui/form/listener.h"
#include "ui/menu/menu_assembly.h"
#include "ui/menu/popup_menu.h"
#include "ui/menu/toolbar_id_pool.h"

#include <algorithm>

namespace vestro {

namespace {

// Commands below this number are fillers, so that no menu command meets the platform's own.
constexpr std::size_t first_command = 100;
// The placeholder buttons of the soft-button resource.
constexpr int placeholder_left = 40000;
constexpr int placeholder_right = 40001;
constexpr unsigned button_info_mask =
    platform::TBIF_TEXT | platform::TBIF_STATE | platform::TBIF_COMMAND;
constexpr std::uint8_t placeholder_state = 0x10;

const char16_t* bool_name(bool value)
{
    return value ? u"true" : u"false";
}

// Removes every ampersand, so "&File" becomes "File".
std::u16string without_ampersands(std::u16string text)
{
    std::erase(text, u'&');
    return text;
}

// A leaf matches when it is enabled and has the same id and listener. An inner entry's own id is
// ignored, and it matches when any descendant leaf does.
bool offers_entry(const MenuItem& entry, const std::u16string& id, const Listener* listener)
{
    if (entry.sub_items.empty())
        return entry.enabled && entry.id == id && entry.listener == listener;
    for (int i = 0; i < entry.sub_items.count(); ++i)
        if (offers_entry(entry.sub_items[i], id, listener))
            return true;
    return false;
}

} // namespace

// The bar is destroyed only while its handle is still a menu bar, and a taken toolbar id goes back
// to the pool.
MenuManagerImplPocket::~MenuManagerImplPocket()
{
    if (platform::is_menu_bar(bar_))
        platform::destroy_window(bar_);
    if (toolbar_id_ != 0) {
        ToolbarIdPool::give_back(soft_buttons_, toolbar_id_);
        os::log() << u"~MenuManagerImplPocket() returning id" << toolbar_id_ << u"\n";
    }
}

// A bar button sends its command with the bar as lParam; a drop-down's choice comes without.
void MenuManagerImplPocket::on_command(Form& form, platform::WParam wparam, platform::LParam lparam)
{
    // The command number is the low word of wparam.
    const std::size_t command = wparam & 0xFFFF;
    // The lower bound is checked first, so the subtraction cannot wrap.
    if (lparam == 0 && command >= shown_.first && command - shown_.first < shown_.ids.size()) {
        run_drop_down_entry(form, command);
        return;
    }
    // Fillers and numbers past the tables are ignored.
    if (command < first_command || command >= command_ids_.size())
        return;
    Listener* listener = command_listeners_[command];
    if (!listener)
        return;
    // The listener may rebuild the menu, or close and destroy the form with this manager.
    const std::u16string id = command_ids_[command];
    listener->on_menu_item_click_broadcast(id);
}

// The listener may close and destroy the form with this manager.
void MenuManagerImplPocket::run_drop_down_entry(Form& form, std::size_t command)
{
    // Copied, and shown_ then cleared, before the listener runs, so a repeated command for the
    // same number no longer matches.
    const std::u16string id = shown_.ids[command - shown_.first];
    Listener* listener = shown_.listeners[command - shown_.first];
    const bool bar_rebuilt = shown_.bar_rebuilt;
    shown_ = ShownDropDown{};
    // After a rebuild the entry runs only if the current registry still offers an enabled leaf
    // with that id and listener.
    if (!listener || (bar_rebuilt && !still_offers(form, id, listener)))
        return;
    listener->on_menu_item_click_broadcast(id);
}

bool MenuManagerImplPocket::still_offers(Form& form, const std::u16string& id,
                                         const Listener* listener) const
{
    // A copy of the item list, taken before fill_drop_down runs listeners that could change the
    // registry.
    const std::vector<MenuManager::Item*> items = form.menu_items().items();
    // With soft buttons, i = 0 and 1 check the left and right keys (commands 100 and 101);
    // otherwise every popup item is checked at its position. items[i] is read only in the second
    // case.
    const std::size_t buttons = soft_buttons_ ? 2 : items.size();
    for (std::size_t i = 0; i < buttons; ++i) {
        if (!soft_buttons_ && !items[i]->is_popup())
            continue;
        MenuItem root(u"#FakeId#", u"");
        fill_drop_down(form, static_cast<int>(first_command + i), root);
        if (offers_entry(root, id, listener))
            return true;
    }
    return false;
}

void MenuManagerImplPocket::on_init_menu_popup(Form& form, platform::WParam wparam,
                                               platform::LParam lparam)
{
    // The bar button's command is taken from the low word of lparam; popups from anything other
    // than a bar button are ignored.
    const std::size_t command = static_cast<std::size_t>(lparam) & 0xFFFF;
    if (command < first_command || command >= bar_command_count_)
        return;
    // Shrinking the tables to the bar's commands drops the entries of any earlier drop-down.
    command_ids_.resize(bar_command_count_);
    command_listeners_.resize(bar_command_count_);
    const auto menu = static_cast<platform::MenuHandle>(wparam);
    // The native popup is emptied from position 0 until removal fails.
    while (platform::remove_menu(menu, 0, platform::MF_BYPOSITION)) {
    }
    shown_ = ShownDropDown{};
    // New entries are numbered from the end of the bar's commands.
    shown_.first = bar_command_count_;
    // An empty menu does not open.
    if (form.is_ending())
        return;
    MenuItem root(u"#FakeId#", u"");
    fill_drop_down(form, static_cast<int>(command), root);
    // shown_ keeps the part of the tables after the bar's commands, which belongs to this
    // drop-down.
    append_menu_entries(root, menu, command_ids_, &command_listeners_);
    shown_.ids.assign(command_ids_.begin() + bar_command_count_, command_ids_.end());
    shown_.listeners.assign(command_listeners_.begin() + bar_command_count_,
                            command_listeners_.end());
}

void MenuManagerImplPocket::fill_drop_down(Form& form, int command, MenuItem& root) const
{
    const MenuItemRegistry& registry = form.menu_items();
    // With soft buttons, command 100 is the left key and any other command the right one.
    if (soft_buttons_) {
        if (command == static_cast<int>(first_command))
            build_ok_menu(registry, root);
        else
            build_menu_menu(registry, root);
        return;
    }
    // Without soft buttons the command gives the item position: 102 is registry item 2.
    const std::size_t position = static_cast<std::size_t>(command) - first_command;
    // A position past the registry leaves root as it was.
    if (position >= registry.items().size())
        return;
    root = registry.items()[position]->describe();
    registry.prepare_popup(root);
}

void MenuManagerImplPocket::update(Form& form)
{
    if (!dirty_)
        return;
    // dirty_ is cleared even when no bar can be made yet; set_visible(true) sets it again for a
    // later try.
    dirty_ = false;
    build(form);
    if (bar_ == 0)
        return;
    // The tables restart at the fillers, so the first button added below gets command 100.
    clear_bar();
    int position = 0;
    if (soft_buttons_) {
        MenuItem left(u"#FakeId#", u"");
        MenuItem right(u"#FakeId#", u"");
        build_ok_menu(form.menu_items(), left);
        build_menu_menu(form.menu_items(), right);
        // A soft key gets a drop-down only when sub-entries remain; a single one was already
        // collapsed into the root, so the key becomes a plain button.
        add_button(left, !left.sub_items.empty(), position);
        add_button(right, !right.sub_items.empty(), position);
    } else {
        const std::vector<MenuManager::Item*> items = form.menu_items().items();
        for (const MenuManager::Item* item : items)
            add_button(item->describe(), item->is_popup(), position);
    }
    // Commands from this count on belong to drop-down entries.
    bar_command_count_ = command_ids_.size();
}

void MenuManagerImplPocket::set_visible(Form& form, bool visible)
{
    os::log() << u"@@@4_1 " << bool_name(visible) << u"\n";
    if (visible) {
        // Showing the bar makes the next update build it if needed and fill it again.
        dirty_ = true;
        os::log() << u"@@@4_2\n";
    }
    if (bar_ == 0)
        return;
    os::log() << u"@@@4_3\n";
    os::log() << u"MenuManagerImplPocket::set_visible=" << bool_name(visible) << u"\n";
    // The bar never takes the activation: showing it as the form comes back from a dialog
    // would hand the activation to the bar, whose activation hands it back to the form.
    platform::show_window(bar_, visible ? platform::SW_SHOWNA : platform::SW_HIDE);
}

// A bar whose creation failed keeps the id it took, so that retries never drain the pool.
void MenuManagerImplPocket::build(Form& form)
{
    // The bar is made only once, and not while the form is full screen or its window hidden.
    if (bar_ != 0 || form.is_full_screen() || !platform::is_window_visible(form.window()))
        return;
    if (toolbar_id_ == 0)
        toolbar_id_ = ToolbarIdPool::take(soft_buttons_);
    os::log() << u"MenuManagerImplPocket::build() creating " << toolbar_id_ << u"\n";
    platform::MenuBarInfo info;
    info.parent = form.window();
    info.resource_id = toolbar_id_;
    info.soft_buttons = soft_buttons_;
    bar_ = platform::create_menu_bar(info);
    if (bar_ == 0) {
        os::log() << u"ERROR: SHCreateMenuBar failed\n";
        return;
    }
    if (soft_buttons_) {
        os::log() << u"MenuManagerImplPocket::build() creating softbuttons\n";
        for (int command : {placeholder_left, placeholder_right})
            platform::set_menu_bar_button(
                bar_, command,
                platform::ToolbarButtonInfo{button_info_mask, command, placeholder_state, u""});
    } else {
        os::log() << u"MenuManagerImplPocket::build() loading bitmaps\n";
        // Without soft buttons the bar only tries its images, which produce log lines and nothing
        // else.
        load_toolbar_images();
    }
}

// The program carries no toolbar bitmaps, for any screen density: every entry shows without an
// image, whatever image it names.
void MenuManagerImplPocket::load_toolbar_images()
{
    os::log() << u"ERROR: LoadBitmap failed\n";
    os::log() << u"ERROR: Toolbar image failed to load\n";
}

void MenuManagerImplPocket::clear_bar()
{
    // The count is read once and position 0 is deleted each time, because the remaining buttons
    // shift down.
    const int count = platform::menu_bar_button_count(bar_);
    for (int i = 0; i < count; ++i)
        platform::delete_menu_bar_button(bar_, 0);
    command_ids_.assign(first_command, std::u16string());
    command_listeners_.assign(first_command, nullptr);
    // A drop-down opened before this point may name entries the bar no longer has.
    shown_.bar_rebuilt = true;
}

void MenuManagerImplPocket::add_button(const MenuItem& entry, bool drop_down, int& position)
{
    os::log() << u"wince_bug_resource_id=" << entry.image << u" text=" << entry.text << u" id="
              << entry.id << u"\n";
    platform::ToolbarButton button;
    button.image = platform::I_IMAGENONE;
    button.state = entry.enabled ? platform::TBSTATE_ENABLED : 0;
    button.text = without_ampersands(entry.text);
    // The command is the button's index in the tables.
    button.command = static_cast<int>(command_ids_.size());
    command_ids_.push_back(entry.id);
    command_listeners_.push_back(entry.listener);
    // Only a button with text is sized to it.
    button.style = button.text.empty() ? 0 : platform::TBSTYLE_AUTOSIZE;
    platform::MenuOwner menu;
    // The popup starts empty and is filled when it opens, in on_init_menu_popup.
    if (drop_down) {
        button.style |= platform::TBSTYLE_DROPDOWN | platform::BTNS_WHOLEDROPDOWN;
        menu.reset(platform::create_popup_menu());
        button.menu = menu.get();
    }
    // On success the bar keeps the popup and the owner lets go of it; on failure the owner still
    // holds it.
    if (platform::insert_menu_bar_button(bar_, position, button))
        menu.release();
    ++position;
}

} // namespace vestro
