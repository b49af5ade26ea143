/*
 * Builds the soft-key bar of a form window and turns its two keys and the Back key into menu
 * choices and form actions. invalidate and set_visible(true) mark the bar dirty; update then
 * creates the bar once the form window is visible, and recaptions both keys from the entries that
 * build_ok_menu and build_menu_menu gather. A soft-key press arrives in on_command, which rebuilds
 * the same entry tree and either fires its single entry or opens popup_menu over it. Back arrives
 * in on_hotkey as a press and a release, and back_in_edit_, want_to_close_ and want_to_go_back_
 * carry the press's decision to the release.
 */
#include "ui/menu/menu_manager_impl_smartphone.h"

#include "base/os/log.h"
#include "platform/menu/back_key.h"
#include "platform/menu/menu_bar.h"
#include "platform/window/hot_key.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"
#include "ui/form/listener.h"
#include "ui/menu/menu_assembly.h"
#include "ui/menu/popup_menu.h"

namespace vestro {

namespace {

constexpr std::uint32_t back_key = 0x1B;
// The mask names the only fields set_key writes: caption, state and command.
constexpr unsigned soft_key_info_mask =
    platform::TBIF_TEXT | platform::TBIF_STATE | platform::TBIF_COMMAND;
constexpr std::uint8_t unset_key_state = 0x10;

void set_key(platform::WindowHandle bar, int command, std::uint8_t state,
             const std::u16string& text)
{
    // The key is addressed by its command, and the same command is written back, so the key keeps
    // its number.
    platform::set_menu_bar_button(
        bar, command, platform::ToolbarButtonInfo{soft_key_info_mask, command, state, text});
}

} // namespace

// The bar is destroyed only while the handle still names a menu bar; with no bar made, bar_ stays
// 0.
MenuManagerImplSmartphone::~MenuManagerImplSmartphone()
{
    if (platform::is_menu_bar(bar_))
        platform::destroy_window(bar_);
}

// dirty_ is cleared before build, so a bar that cannot be made yet (form window hidden) stays
// unmade until the next invalidate or set_visible(true).
void MenuManagerImplSmartphone::update(Form& form)
{
    if (!dirty_)
        return;
    dirty_ = false;
    build(form);
    if (bar_ == 0)
        return;
    // These roots only gather entries; each key's caption is the text its builder leaves in the
    // root.
    MenuItem left(u"#FakeIdSoft1#", u"");
    MenuItem right(u"#FakeIdSoft2#", u"");
    build_ok_menu(form.menu_items(), left);
    build_menu_menu(form.menu_items(), right);
    set_key(bar_, platform::soft_key_left_command, platform::TBSTATE_ENABLED, left.text);
    set_key(bar_, platform::soft_key_right_command, platform::TBSTATE_ENABLED, right.text);
}

// The bar is made once, and only while the form window is visible; later calls return at once, so
// update recaptions the keys rather than rebuilding them.
void MenuManagerImplSmartphone::build(Form& form)
{
    if (bar_ != 0 || !platform::is_window_visible(form.window()))
        return;
    platform::MenuBarInfo info;
    info.parent = form.window();
    info.resource_id = platform::shell_soft_key_resource;
    info.module = platform::shell_soft_key_module;
    bar_ = platform::create_menu_bar(info);
    if (bar_ == 0)
        return;
    // Both keys start in unset_key_state with empty captions until update writes their entries.
    set_key(bar_, platform::soft_key_left_command, unset_key_state, u"");
    set_key(bar_, platform::soft_key_right_command, unset_key_state, u"");
    // Both halves: no default action, notify the form window, for the press and the release.
    const unsigned how = platform::SHMBOF_NODEFAULT | platform::SHMBOF_NOTIFY;
    platform::override_menu_bar_key(bar_, back_key, how | how << 16);
}

// Showing marks the bar dirty, so the next update creates it if it is missing and recaptions the
// keys; hiding only hides a bar that exists.
void MenuManagerImplSmartphone::set_visible(Form& form, bool visible)
{
    if (visible)
        dirty_ = true;
    if (bar_ != 0)
        platform::show_window(bar_, visible ? platform::SW_SHOW : platform::SW_HIDE);
}

void MenuManagerImplSmartphone::on_command(Form& form, platform::WParam wparam,
                                           platform::LParam lparam)
{
    // The low 16 bits of wparam carry the command; any command other than the two soft keys is
    // ignored.
    const int command = static_cast<int>(wparam & 0xFFFF);
    const bool left = command == platform::soft_key_left_command;
    if (!left && command != platform::soft_key_right_command)
        return;
    // The tree is built afresh at each press, so the choice follows the entries as they stand now,
    // not as they were when the captions were written.
    MenuItem root(u"#FakeId#", u"");
    if (left)
        build_ok_menu(form.menu_items(), root);
    else
        build_menu_menu(form.menu_items(), root);

    // A root without sub-entries stands for one entry, which fires only when it has a listener and
    // is enabled.
    if (root.sub_items.empty()) {
        if (root.listener && root.enabled)
            root.listener->on_menu_item_click_broadcast(root.id);
        return;
    }
    // The keys lie under the work area, wherever the form's own window stands (a box sits lower).
    const FormImpl::Area work = FormImpl::get_work_area(true);
    // The left key anchors the menu at the work area's left edge and the right key at its right
    // edge, one pixel below its bottom; a work area at (0, 26) of size 240 by 268 gives (0, 295)
    // or (240, 295).
    const platform::Point corner{left ? work.origin.x : work.origin.x + work.size.x,
                                 work.origin.y + work.size.y + 1};
    const platform::Point client = platform::screen_to_client(form.window(), corner);
    const Point at{client.x, client.y};
    Listener* listener = nullptr;
    const std::u16string id = popup_menu(
        form, root, at, left ? HAlignment::LEFT : HAlignment::RIGHT, VAlignment::BOTTOM, &listener);
    // An empty id means nothing was chosen, which includes a form that is ending.
    if (listener && !id.empty())
        listener->on_menu_item_click_broadcast(id);
}

void MenuManagerImplSmartphone::on_hotkey(Form& form, platform::WParam wparam,
                                          platform::LParam lparam)
{
    // The key code sits in bits 16 to 31 of lparam; other hot keys are ignored.
    if (((static_cast<std::uint64_t>(lparam) >> 16) & 0xFFFF) != back_key)
        return;
    const bool release = (lparam & platform::MOD_KEYUP) != 0;
    // The release goes where the press went, even when the press emptied the edit.
    if (release ? back_in_edit_ : platform::focus_takes_back()) {
        back_in_edit_ = !release;
        platform::send_back_to_focus_window(platform::WM_HOTKEY, wparam, lparam);
        return;
    }
    if (release)
        back_released(form);
    else
        back_pressed(form);
}

void MenuManagerImplSmartphone::back_pressed(Form& form)
{
    // Both keys are offered on every press, even when Escape was used, because both calls run
    // before the test.
    const bool escape_used = form.on_key_down(KeyCode::escape);
    const bool backspace_used = form.on_key_down(KeyCode::backspace);
    if (escape_used || backspace_used)
        return;
    // The decision waits for the release, so the close or the step back follows the whole key
    // stroke.
    if (form.owner()) {
        want_to_close_ = true;
        return;
    }
    os::log() << u"want_to_go_back = true\n";
    want_to_go_back_ = true;
}

void MenuManagerImplSmartphone::back_released(Form& form)
{
    // Key-ups for both keys go out on every release, matching the two key-downs of the press;
    // closing takes precedence over going back.
    form.on_key_up(KeyCode::escape);
    form.on_key_up(KeyCode::backspace);
    if (want_to_close_) {
        // As the form's Close or Cancel: the window is told to close, which asks the form.
        want_to_close_ = false;
        form.close();
        return;
    }
    if (!want_to_go_back_)
        return;
    // The flag is cleared before navigating, so a release without a new press does nothing.
    want_to_go_back_ = false;
    os::log() << u"SHSendBackToFocusWindow\n";
    platform::navigate_back();
}

} // namespace vestro
