/*
 * Backs an edit control with a native child edit window of the form window; the window is created
 * with the object and destroyed with it. The control's requests (text, selection, read-only,
 * visibility, rectangle, input mode, focus) become window calls or edit messages to that window.
 * The window's own messages pass through on_message, which reports key presses and releases to the
 * form and, on smartphones, follows focus changes. A second subclass, the monitor attached to the
 * form window, catches the window's EN_CHANGE command and has on_en_change copy the window's text
 * into the control.
 */
#include "ui/controls/control_edit_native_impl.h"

#include "base/os/log.h"
#include "platform/window/edit_window.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "ui/controls/control_edit.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"

namespace vestro {

namespace {

// Turns a handle into a number for the log lines only.
unsigned handle_number(platform::WindowHandle window)
{
    return static_cast<unsigned>(window);
}

} // namespace

// The monitor is attached to the form window, which becomes the edit window's parent; the edit
// window starts at the origin, 100 by 30, until set_rect moves it.
ControlEditNativeImpl::ControlEditNativeImpl(ControlEdit& edit)
    : ControlEditImpl(false), edit_(&edit), monitor_(*this)
{
    const platform::WindowHandle form = form_window();
    monitor_.attach(form);
    platform::CreateInfo info;
    info.class_name = u"edit";
    info.style =
        platform::WS_CHILD | platform::WS_BORDER | platform::WS_TABSTOP | platform::ES_AUTOHSCROLL;
    info.x = 0;
    info.y = 0;
    info.width = 100;
    info.height = 30;
    info.parent = form;
    window_ = platform::create_window(info);
    // Subclasses the new window so that its messages reach on_message.
    attach(window_);
    os::log() << u"ControlEditNativeImpl::ControlEditNativeImpl hwnd=" << handle_number(window_)
              << u" form_hwnd=" << handle_number(form) << u"\n";
}

// Both subclasses are detached before the window is destroyed, so the window's last messages no
// longer reach this object.
ControlEditNativeImpl::~ControlEditNativeImpl()
{
    monitor_.detach();
    detach();
    platform::destroy_window(window_);
}

platform::WindowHandle ControlEditNativeImpl::form_window() const
{
    // Zero when the control has no form.
    const Form* form = edit_->get_form();
    return form ? form->window() : 0;
}

// --- The control's requests ---------------------------------------------------------------------

void ControlEditNativeImpl::set_input_mode(const std::u16string& mode)
{
    // Only the two names below set an input mode; any other name, and any edition other than the
    // smartphone, leaves the window as it is.
    if (!FormImpl::is_smartphone())
        return;
    if (mode == u"TextDefault")
        platform::send_message(window_, platform::EM_SETINPUTMODE, 0, platform::IM_TEXT);
    else if (mode == u"Numbers")
        platform::send_message(window_, platform::EM_SETINPUTMODE, 0, platform::IM_NUMBERS);
}

void ControlEditNativeImpl::set_text(const std::u16string& text)
{
    platform::set_window_text(window_, text);
}

bool ControlEditNativeImpl::take_native_focus()
{
    // Always reports true, telling the caller that a native window now holds the focus.
    platform::set_focus(window_);
    return true;
}

void ControlEditNativeImpl::set_selection(int anchor, int caret)
{
    // The anchor goes in wParam and the caret in lParam.
    platform::send_message(window_, platform::EM_SETSEL, static_cast<platform::WParam>(anchor),
                           caret);
}

void ControlEditNativeImpl::set_readonly(bool readonly)
{
    platform::send_message(window_, platform::EM_SETREADONLY, readonly ? 1 : 0, 0);
}

void ControlEditNativeImpl::set_visible(bool visible)
{
    platform::show_window(window_, visible ? platform::SW_SHOW : platform::SW_HIDE);
}

void ControlEditNativeImpl::focus_and_select_all()
{
    // Focuses first, then selects from 0 to the length of the control's text, which on_en_change
    // keeps equal to the window's; a text of 5 units selects 0 to 5.
    platform::set_focus(window_);
    platform::send_message(window_, platform::EM_SETSEL, 0,
                           static_cast<platform::LParam>(edit_->get_text().size()));
}

void ControlEditNativeImpl::return_focus_to_form()
{
    // Nothing happens without a form.
    if (Form* form = edit_->get_form())
        form->impl().set_focus_if_activated();
}

void ControlEditNativeImpl::set_rect(Point position, Size size)
{
    platform::move_window(window_, position.x, position.y, size.x, size.y, true);
}

// --- The window's messages ----------------------------------------------------------------------

platform::LResult ControlEditNativeImpl::on_message(std::uint32_t message, platform::WParam wparam,
                                                    platform::LParam lparam, bool& call_default)
{
    // Keys are mapped from their virtual-key codes and reported to the form; every message returns
    // 0 and call_default is left as it came in.
    switch (message) {
    case platform::WM_KEYDOWN:
        if (Form* form = edit_->get_form())
            form->on_key_down(key_from_virtual_key(static_cast<std::uint32_t>(wparam)));
        break;
    case platform::WM_KEYUP:
        if (Form* form = edit_->get_form())
            form->on_key_up(key_from_virtual_key(static_cast<std::uint32_t>(wparam)));
        break;
    case platform::WM_SETFOCUS:
        if (FormImpl::is_smartphone())
            on_set_focus(static_cast<platform::WindowHandle>(wparam));
        break;
    case platform::WM_KILLFOCUS:
        if (FormImpl::is_smartphone())
            on_kill_focus(static_cast<platform::WindowHandle>(wparam));
        break;
    default:
        break;
    }
    return 0;
}

bool ControlEditNativeImpl::is_ours(platform::WindowHandle other) const
{
    const platform::WindowHandle form = form_window();
    // A null handle never counts; only the form window itself and its direct children do, not
    // deeper descendants.
    return other != 0 && (other == form || platform::get_parent(other) == form);
}

void ControlEditNativeImpl::on_set_focus(platform::WindowHandle previous)
{
    os::log() << u"ControlEditNativeImpl::WM_SETFOCUS hwnd=" << handle_number(window_)
              << u" old_hwnd=" << handle_number(previous) << u" par="
              << handle_number(platform::get_parent(previous)) << u"\n";
    // When the focus came from outside the form, the form window is also brought to the
    // foreground; either way the control then takes the focus.
    if (is_ours(previous)) {
        os::log() << u"ControlEditNativeImpl::WM_SETFOCUS from us\n";
    } else {
        os::log() << u"ControlEditNativeImpl::WM_SETFOCUS from another app\n";
        platform::set_foreground_window(form_window());
    }
    edit_->set_focus();
}

void ControlEditNativeImpl::on_kill_focus(platform::WindowHandle next)
{
    os::log() << u"ControlEditNativeImpl::WM_KILLFOCUS hwnd=" << handle_number(window_)
              << u" new_hwnd=" << handle_number(next) << u" par="
              << handle_number(platform::get_parent(next)) << u"\n";
    // Only logs where the focus went; the control is not told.
    os::log() << (is_ours(next) ? u"ControlEditNativeImpl::WM_KILLFOCUS to us\n"
                                : u"ControlEditNativeImpl::WM_KILLFOCUS to another app\n");
}

void ControlEditNativeImpl::on_en_change()
{
    const std::u16string text = platform::get_window_text(window_);
    // An equal text is skipped, so a text the control itself just set through set_text is not
    // reported back to it as a change.
    if (text == edit_->get_text())
        return;
    // The text is mirrored before the change event is raised, so handlers of that event read the
    // new text.
    edit_->mirror_text(text);
    edit_->raise_text_change();
    os::log() << u"ControlEditNativeImpl::on_en_change text=" << text << u"\n";
}

platform::LResult ControlEditNativeImpl::ControlEditParentMonitor::on_message(
    std::uint32_t message, platform::WParam wparam, platform::LParam lparam, bool& call_default)
{
    // The notification code is the high word of wParam and the sending window is lParam; e.g.
    // wParam 0x00050064 gives code 5.
    if (message == platform::WM_COMMAND &&
        ((static_cast<std::uint32_t>(wparam) >> 16) & 0xFFFF) == platform::EN_CHANGE &&
        static_cast<platform::WindowHandle>(lparam) == impl_->window())
        impl_->on_en_change();
    return 0;
}

} // namespace vestro
