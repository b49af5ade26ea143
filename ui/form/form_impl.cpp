/*
 * Wraps each form's native window and turns its messages into calls on the form, and runs the
 * forms' modal loops. The construction path registers the class, creates the window and reads the
 * "Flicker" registry value that picks direct or buffered painting. `on_message` routes each
 * message to a handler that calls into `form_`, and rechecks `form_` after calls that may clear
 * it. The modal loops share one `LoopState`, whose `ended` list carries end messages taken by
 * another loop back to their own loop, and whose depth decides whether a quit must be posted again
 * for enclosing loops.
 */
#include "ui/form/form_impl.h"

#include "base/os/application.h"
#include "base/os/log.h"
#include "base/os/registry.h"
#include "base/os/time.h"
#include "platform/device/device_profile.h"
#include "platform/gdi/memory_dc.h"
#include "platform/gdi/paint_dc.h"
#include "platform/gdi/selected_object.h"
#include "platform/gdi/window_dc.h"
#include "platform/window/gesture.h"
#include "platform/window/input_method.h"
#include "platform/window/input_panel.h"
#include "platform/window/message.h"
#include "platform/window/owned_loop.h"
#include "platform/window/screen_band.h"
#include "platform/window/window.h"
#include "ui/form/control.h"
#include "ui/form/form.h"
#include "ui/form/key_code.h"
#include "ui/form/other_forms_disabled.h"
#include "ui/form/points.h"

#include <algorithm>
#include <optional>

namespace vestro {

namespace {

using platform::LParam;
using platform::LResult;
using platform::WParam;

// Read only for the "Flicker" DWORD in the constructor.
constexpr char16_t settings_key[] = u"HKEY_CURRENT_USER\\Software\\Ostrel";

// The state of the modal loops of the UI thread.
struct LoopState {
    // Modal forms' windows whose end message was handled, by whichever loop or pump took it;
    // each loop ends once it finds its own window here.
    std::vector<platform::WindowHandle> ended;
    // How many `run_modal_loop` calls are running; above 1, a loop that sees WM_QUIT reposts it
    // for the loops around it.
    int depth = 0;
};

// A function-local static, so the state exists from first use and is shared by every form and loop
// on the thread.
LoopState& loops()
{
    static LoopState state;
    return state;
}

// A tap or a key that the user gave before the form showed was meant for what showed then: the
// second tap of a double tap, or a key pressed twice, never acts in the form the first one
// opened. Input is judged by when it was given, which may lie well before the loop took it when
// the UI thread was busy; the second tap of a double tap was given with its first.
bool given_before(const platform::Message& msg, std::uint32_t shown_at)
{
    const std::uint32_t m = msg.message;
    // Only keyboard, mouse and hotkey messages are judged; paint, timer and other messages always
    // pass.
    const bool input = (m >= platform::WM_KEYFIRST && m <= platform::WM_KEYLAST) ||
                       (m >= platform::WM_MOUSEFIRST && m <= platform::WM_MOUSELAST) ||
                       m == platform::WM_HOTKEY;
    // A double-tap message carries the time of its first tap, so a double tap that began before
    // the form showed is dropped whole.
    const std::uint32_t given = msg.first_tap_time.value_or(msg.time);
    // The signed difference survives the tick counter's wrap: given 0xFFFFFFF0 and shown_at 5 give
    // 0xFFFFFFEB, read as -21, so the input counts as earlier.
    return input && static_cast<std::int32_t>(given - shown_at) < 0;
}

Point point_of(LParam lparam)
{
    return Point{platform::lparam_x(lparam), platform::lparam_y(lparam)};
}

// The class of the application object; "VestroClass_" alone before one exists.
std::u16string form_class_name()
{
    const os::Application* application = os::Application::instance();
    return application ? application->get_class_name() : std::u16string(u"VestroClass_");
}

bool take_ended(platform::WindowHandle window)
{
    // Removes only the first match, so each end message posted and kept ends exactly one loop
    // turn.
    auto& ended = loops().ended;
    const auto it = std::find(ended.begin(), ended.end(), window);
    if (it == ended.end())
        return false;
    ended.erase(it);
    return true;
}

void form_pointer_down(Form& form, int kind, Point point, bool double_tap)
{
    switch (kind) {
    case Container::primary:
        form.on_pointer_down(point, double_tap);
        break;
    case Container::alternate:
        form.on_alt_pointer_down(point, double_tap);
        break;
    // Any kind other than primary or alternate is delivered as a tap-and-hold.
    default:
        form.on_hold_down(point, double_tap);
        break;
    }
}

void form_pointer_up(Form& form, int kind, Point point, bool double_tap)
{
    switch (kind) {
    case Container::primary:
        form.on_pointer_up(point, double_tap);
        break;
    case Container::alternate:
        form.on_alt_pointer_up(point, double_tap);
        break;
    default:
        form.on_hold_up(point, double_tap);
        break;
    }
}

} // namespace

// --- Construction ------------------------------------------------------------------------------

FormImpl::FormImpl(Form* owner) : menu_manager_(create_menu_manager())
{
    // Stays 0 when the value is missing or unreadable, which selects buffered painting.
    std::uint32_t flicker = 0;
    os::registry_read_dword(settings_key, u"Flicker", flicker);
    flicker_ = flicker != 0;
    // Registered at every construction; the class name follows the application object, which may
    // exist only for later forms.
    register_window_class();
    create_form_window(owner);
}

FormImpl::~FormImpl()
{
    // The handle is taken before `detach`, which ends the link between this object and the window.
    const platform::WindowHandle window = hwnd();
    detach();
    platform::destroy_window(window);
    // Drops an end entry the window's loop never consumed, so no entry outlives the window.
    std::erase(loops().ended, window);
}

void FormImpl::register_window_class() const
{
    platform::WindowClass window_class;
    window_class.name = form_class_name();
    window_class.procedure = platform::default_window_proc;
    window_class.style = platform::CS_VREDRAW | platform::CS_HREDRAW | platform::CS_DBLCLKS;
    platform::register_class(window_class);
}

void FormImpl::create_form_window(Form* owner)
{
    platform::CreateInfo info;
    info.class_name = form_class_name();
    info.title = u"Loading...";
    info.style = platform::WS_VISIBLE | platform::WS_CLIPCHILDREN;
    // An owned form is a popup child of its owner's window; a top-level form gets a system menu
    // only on Pocket PC.
    if (owner)
        info.style |= platform::WS_POPUP;
    else if (!is_smartphone())
        info.style |= platform::WS_SYSMENU;
    // A default placement only: `Form::update_position` sizes and moves the window afterwards.
    info.x = platform::CW_USEDEFAULT;
    info.y = 0;
    info.width = platform::CW_USEDEFAULT;
    info.height = 0;
    info.parent = owner ? owner->window() : 0;
    const platform::WindowHandle window = platform::create_window(info);
    platform::update_window(window);
    attach(window);
}

void FormImpl::set_focus_if_activated()
{
    os::log() << u"FormImpl::set_focus_if_activated\n";
    platform::set_focus(hwnd());
}

// --- The invalid rectangle ---------------------------------------------------------------------

void FormImpl::add_invalid(Point position, Size size)
{
    // A size of exactly {0,0} means nothing is pending, so the first rectangle is taken as it is.
    if (invalid_size_ == Size{0, 0}) {
        invalid_origin_ = position;
        invalid_size_ = size;
        return;
    }
    // Grows to the bounding box of both: origin (10,10) size (20,20) plus (0,5) size (5,5) gives
    // origin (0,5) size (30,25).
    const Point far = point_max(invalid_origin_ + invalid_size_, position + size);
    invalid_origin_ = point_min(invalid_origin_, position);
    invalid_size_ = far - invalid_origin_;
}

void FormImpl::reset_invalid(Size form_size)
{
    invalid_origin_ = Point{0, 0};
    invalid_size_ = form_size;
}

void FormImpl::drop_back_buffer()
{
    back_buffer_.reset();
}

// --- The window procedure ----------------------------------------------------------------------

LResult FormImpl::on_message(std::uint32_t message, WParam wparam, LParam lparam,
                             bool& call_default)
{
    // Messages that arrive before `set_form` or after the form is gone are answered 0 with the
    // default procedure still run.
    if (!form_)
        return 0;
    const bool smartphone = is_smartphone();
    switch (message) {
    case platform::WM_SIZE:
        // A minimized window reports a zero client size, which would lay the controls out in an
        // empty form.
        if (wparam != platform::SIZE_MINIMIZED) {
            form_->set_rect(Point{0, 0}, point_of(lparam));
            form_->reset_paint();
        }
        break;
    case platform::WM_ACTIVATE:
        handle_activate(wparam, call_default);
        break;
    case platform::WM_SETFOCUS:
        if (smartphone)
            log_focus(u"WM_SETFOCUS hwnd=", wparam, u" old_hwnd=");
        // The default focus handling is skipped on both editions; the form keeps focus in its own
        // controls.
        call_default = false;
        return 0;
    case platform::WM_KILLFOCUS:
        if (smartphone)
            log_focus(u"WM_KILLFOCUS hwnd=", wparam, u" new_hwnd=");
        break;
    case platform::WM_PAINT:
        paint();
        call_default = false;
        break;
    case platform::WM_CLOSE:
        handle_close();
        call_default = false;
        return 0;
    case platform::WM_ERASEBKGND:
        // Returning 1 reports the background erased; painting covers the whole client area itself.
        call_default = false;
        return 1;
    case platform::WM_SETTINGCHANGE:
    case WM_FORM_SETTINGCHANGE:
        handle_setting_change(wparam);
        break;
    case platform::WM_COPYDATA:
        handle_copy_data(lparam);
        break;
    case platform::WM_KEYDOWN:
    case platform::WM_SYSKEYDOWN:
        // Keys reach the form here only on Smartphone; on Pocket PC they come as WM_FORM_KEY from
        // `process_message`, paired with their character.
        if (smartphone)
            form_->on_key_down(key_from_virtual_key(static_cast<std::uint32_t>(wparam)));
        break;
    case platform::WM_KEYUP:
    case platform::WM_SYSKEYUP:
        // Key releases go to the form on both editions.
        form_->on_key_up(key_from_virtual_key(static_cast<std::uint32_t>(wparam)));
        break;
    case platform::WM_CHAR:
        if (smartphone && wparam >= 32)
            form_->on_text(std::u16string(1, static_cast<char16_t>(wparam & 0xFFFF)));
        break;
    case platform::WM_IME_COMPOSITION:
        // The default procedure, which runs after this, is done with the result; an empty
        // result is no text (it would clear an edit).
        if (lparam & platform::GCS_RESULTSTR) {
            const std::u16string result = platform::InputContext(hwnd()).result_string();
            if (!result.empty())
                form_->on_text(result);
        }
        return 0;
    case platform::WM_COMMAND:
        menu_manager_->on_command(*form_, wparam, lparam);
        break;
    case platform::WM_TIMER:
        form_->on_timer(static_cast<std::uint32_t>(wparam));
        break;
    case platform::WM_INITMENUPOPUP:
        menu_manager_->on_init_menu_popup(*form_, wparam, lparam);
        break;
    case platform::WM_MOUSEMOVE:
        form_->on_pointer_move(point_of(lparam));
        break;
    // May turn into a tap-and-hold instead of a primary press; see `handle_button_down`.
    case platform::WM_LBUTTONDOWN:
        handle_button_down(point_of(lparam));
        break;
    case platform::WM_LBUTTONUP:
        pointer_up(point_of(lparam), Container::primary);
        break;
    // The class has CS_DBLCLKS, so the second press of a double tap arrives here and is reported
    // as a press marked double.
    case platform::WM_LBUTTONDBLCLK:
        pointer_down(point_of(lparam), Container::primary, true);
        break;
    case platform::WM_CAPTURECHANGED:
        handle_capture_changed();
        break;
    case platform::WM_HOTKEY:
        menu_manager_->on_hotkey(*form_, wparam, lparam);
        break;
    case WM_FORM_KEY:
        if (!smartphone)
            handle_pocket_key(wparam, lparam);
        break;
    case WM_FORM_COPYDATA_WAITING:
        handle_copy_data_waiting();
        break;
    case WM_FORM_END_MODAL:
        keep_end_of_loop();
        break;
    default:
        break;
    }
    // Runs after every message that reaches the end of the switch; the cases that return early
    // leave the menu for the next message.
    update_menu();
    return 0;
}

// The menu manager rebuilds its bar lazily after the message that dirtied it.
void FormImpl::update_menu()
{
    if (form_ && form_->menu_main())
        menu_manager_->update(*form_);
}

void FormImpl::handle_activate(WParam wparam, bool& call_default)
{
    // The low word holds the activation state; both activating values count as activated.
    const bool activated = (wparam & 0xFFFF) != platform::WA_INACTIVE;
    if (activated)
        form_->on_activate();
    else
        form_->on_deactivate();
    // The form's activation handlers may have closed and detached it.
    if (!form_)
        return;
    // On Smartphone a focused control may take the activation itself and keep the default
    // procedure from running.
    if (is_smartphone()) {
        Control* focused = form_->focused();
        if (activated && focused && focused->on_form_activate())
            call_default = false;
        return;
    }
    form_->set_active(activated);
    if (!activated)
        return;
    // Activation repositions the form because the work area may have changed while it was
    // inactive.
    form_->update_position();
    menu_manager_->set_visible(*form_,
                               platform::is_window_visible(hwnd()) && !form_->is_full_screen());
}

void FormImpl::log_focus(const char16_t* what, WParam other, const char16_t* towards)
{
    const platform::WindowHandle other_window = static_cast<platform::WindowHandle>(other);
    const platform::WindowHandle parent = platform::get_parent(other_window);
    os::log() << what << static_cast<unsigned>(hwnd()) << towards
              << static_cast<unsigned>(other_window) << u" par=" << static_cast<unsigned>(parent)
              << u"\n";
    const bool ours = parent == hwnd();
    // Index 3 is 'S' in "WM_SETFOCUS" and 'K' in "WM_KILLFOCUS", which tells the two callers
    // apart.
    if (what[3] == u'S')
        os::log() << (ours ? u"WM_SETFOCUS from us\n" : u"WM_SETFOCUS from another app\n");
    else
        os::log() << (ours ? u"WM_KILLFOCUS to us\n" : u"WM_KILLFOCUS to another app\n");
}

void FormImpl::handle_close()
{
    os::log() << os::tick_count() << u" WM_CLOSE received\n";
    // A refusal leaves the window open and its loop running.
    if (!form_->can_close())
        return;
    closed_ = true;
    // Popup menus, drop-downs and message boxes running over this window end first, before the end
    // message is queued.
    platform::OwnedLoop::end_loops_of(hwnd());
    const platform::WindowHandle owner = platform::get_parent(hwnd());
    // Posted, not acted on now: whichever loop takes it from the queue hands it to
    // `keep_end_of_loop`.
    platform::post_message(hwnd(), WM_FORM_END_MODAL, 0, 0);
    // The owner becomes foreground before this window hides, so activation goes back to it.
    if (owner != 0)
        platform::set_foreground_window(owner);
    platform::show_window(hwnd(), platform::SW_HIDE);
}

// Whichever loop took the end message, the form's own loop ends once it runs again.
void FormImpl::keep_end_of_loop()
{
    // A form without a modal loop keeps no entry, since no loop would ever consume it.
    if (form_->is_modal())
        loops().ended.push_back(hwnd());
}

void FormImpl::handle_setting_change(WParam wparam)
{
    if (wparam == SETTING_DISPLAY_RESOLUTION || wparam == SPI_SETWORKAREA) {
        form_->on_menu_item_click_broadcast(u"#ScreenResolution#");
        // The broadcast reaches application handlers that may close the form.
        if (!form_)
            return;
        form_->update_position();
    }
    if (wparam == SPI_SETSIPINFO)
        form_->update_position();
}

// The text is copied inside the sender's call; it is handled later from the queue.
void FormImpl::handle_copy_data(LParam lparam)
{
    const auto* record = reinterpret_cast<const platform::CopyData*>(lparam);
    // Only records tagged 0 are taken; an empty or null payload still queues an empty command
    // line.
    if (!record || record->data != 0)
        return;
    const auto* units = static_cast<const char16_t*>(record->bytes);
    // The size is in bytes and the text UTF-16, so an odd trailing byte is dropped.
    const std::size_t count = record->size / 2;
    copy_data_queue_.emplace_back(units && count ? std::u16string(units, count) : std::u16string());
    platform::post_message(hwnd(), WM_FORM_COPYDATA_WAITING, 0, 0);
}

void FormImpl::handle_copy_data_waiting()
{
    if (copy_data_queue_.empty())
        return;
    // Takes the most recently queued line; one waiting message handles one line.
    const std::u16string text = std::move(copy_data_queue_.back());
    copy_data_queue_.pop_back();
    form_->on_copy_data(text);
}

void FormImpl::handle_pocket_key(WParam wparam, LParam lparam)
{
    bool consumed = false;
    // A character is offered as text first; only a zero character or one the form did not take
    // becomes a key press.
    if (lparam != 0)
        consumed = form_->on_text(std::u16string(1, static_cast<char16_t>(lparam & 0xFFFF)));
    if (form_ && (lparam == 0 || !consumed))
        form_->on_key_down(key_from_virtual_key(static_cast<std::uint32_t>(wparam)));
}

// --- The stylus --------------------------------------------------------------------------------

void FormImpl::handle_button_down(Point point)
{
    // Tap-and-hold recognition runs only where a control asks for gestures; the recognizer runs
    // its own message handling, so `form_` is rechecked after it.
    if (form_->get_gestures_at(point) != 0) {
        const int gesture =
            platform::recognize_gesture(hwnd(), to_platform(point), platform::SHRG_RETURNCMD);
        if (!form_)
            return;
        // A recognized hold is delivered as a hold press and release at once; no primary press
        // follows.
        if (gesture == platform::GN_CONTEXTMENU) {
            form_->on_hold_down(point, false);
            if (form_)
                form_->on_hold_up(point, false);
            return;
        }
    }
    pointer_down(point, Container::primary, false);
}

void FormImpl::pointer_down(Point point, int kind, bool double_tap)
{
    // Capture is set on the first press of any kind, so the releases of all kinds come back to
    // this window.
    if (!pressed_[0] && !pressed_[1] && !pressed_[2])
        platform::set_capture(hwnd());
    // Marks the release point unknown until a release comes in.
    last_point_ = Point{-1, -1};
    pressed_[kind] = true;
    double_tap_[kind] = double_tap;
    form_pointer_down(*form_, kind, point, double_tap);
}

void FormImpl::pointer_up(Point point, int kind)
{
    // Set first so that a capture change handled from here on reports its releases at this point.
    last_point_ = point;
    bool others = false;
    for (int k = 0; k < 3; ++k)
        others = others || (k != kind && pressed_[k]);
    // Capture stays while another kind is still pressed.
    if (!others)
        platform::release_capture();
    // A release without its press, or one already reported by a capture change, reaches no
    // control.
    if (form_ && pressed_[kind]) {
        pressed_[kind] = false;
        form_pointer_up(*form_, kind, point, double_tap_[kind]);
    }
}

void FormImpl::handle_capture_changed()
{
    os::log() << u"WM_CAPTURECHANGED\n";
    // Every pressed kind gets its release at the last known point; the loop stops if a handler
    // removed the form.
    for (int kind = 0; kind < 3 && form_; ++kind) {
        if (!pressed_[kind])
            continue;
        pressed_[kind] = false;
        form_pointer_up(*form_, kind, last_point_, double_tap_[kind]);
    }
}

// --- Painting ----------------------------------------------------------------------------------

void FormImpl::paint()
{
    platform::PaintDc dc(hwnd());
    const platform::Rect client = platform::get_client_rect(hwnd());
    // The paint context is taken before the check so the pending paint is ended either way.
    if (!dc)
        return;
    if (flicker_)
        paint_direct(dc.get(), client);
    else
        paint_buffered(dc.get(), client);
}

void FormImpl::paint_direct(platform::DcHandle dc, const platform::Rect& client)
{
    // Direct painting covers the union of the pending rectangle and the whole client area, so each
    // paint draws the full window.
    const Point origin = point_min(invalid_origin_, Point{client.left, client.top});
    const Point far =
        point_max(invalid_origin_ + invalid_size_, Point{client.right, client.bottom});
    Canvas canvas(std::make_unique<CanvasImpl>(dc, origin, far - origin));
    // The area is filled first so nothing from earlier paints shows through parts the background
    // and controls do not cover.
    canvas.fill_rect(origin, far - origin, Color{255, 0, 255, 255});
    form_->background().draw(canvas, Point{0, 0}, form_->get_size());
    form_->paint(canvas, origin, far - origin);
    // Clearing the pending rectangle makes the next `add_invalid` start a new one.
    invalid_size_ = Size{0, 0};
}

void FormImpl::paint_buffered(platform::DcHandle dc, const platform::Rect& client)
{
    const bool fresh = !back_buffer_;
    // A new buffer has the client size and must be drawn whole, hence the reset of the pending
    // rectangle to the form's size.
    if (fresh) {
        back_buffer_.reset(platform::create_compatible_bitmap(dc, client.width(), client.height()));
        reset_invalid(form_->get_size());
    }
    platform::MemoryDc memory(dc);
    platform::SelectedObject selected(memory.get(), back_buffer_.get());
    if (fresh) {
        CanvasImpl whole(memory.get(), Point{0, 0}, Size{client.width(), client.height()});
        whole.fill_rect(Point{0, 0}, Size{client.width(), client.height()},
                        Color{0, 255, 255, 255});
    }
    // Only the pending part is drawn into the buffer; the rest keeps what earlier paints left.
    if (invalid_size_ != Size{0, 0}) {
        Canvas canvas(std::make_unique<CanvasImpl>(memory.get(), invalid_origin_, invalid_size_));
        form_->background().draw(canvas, Point{0, 0}, form_->get_size());
        form_->paint(canvas, invalid_origin_, invalid_size_);
        invalid_size_ = Size{0, 0};
    }
    // The whole buffer is copied every time, which also repairs areas the system uncovered without
    // an `add_invalid`.
    platform::bit_blt(dc, 0, 0, client.width(), client.height(), memory.get(), 0, 0,
                      platform::SRCCOPY);
}

// --- Edition, screen, work area, input panel ---------------------------------------------------

bool FormImpl::is_smartphone()
{
    // Computed once on first call and cached for the life of the process; the edition name is
    // lowered before the compare.
    static const bool smartphone = [] {
        const std::u16string type =
            platform::device_profile().is_smartphone() ? u"SmartPhone" : u"PocketPC";
        os::log() << u"static_capability_is_smartphone=" << type << u"\n";
        std::u16string lower = type;
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        return lower == u"smartphone";
    }();
    return smartphone;
}

bool FormImpl::is_os_after_4()
{
    // Smartphone counts as above version 4 whatever its reported major version.
    static const bool after_4 = is_smartphone() || platform::device_profile().os_major > 4;
    return after_4;
}

Size FormImpl::get_screen_size()
{
    platform::WindowDc screen(0);
    return Size{platform::get_device_caps(screen.get(), platform::HORZRES),
                platform::get_device_caps(screen.get(), platform::VERTRES)};
}

FormImpl::Area FormImpl::get_work_area(bool input_panel)
{
    const Size screen = get_screen_size();
    platform::DeviceProfile profile = platform::device_profile();
    profile.edition =
        is_smartphone() ? platform::Edition::smartphone : platform::Edition::pocket_pc;
    profile.screen_width = screen.x;
    // No bands are reserved while full screen.
    const int bar = Form::is_global_full_screen() ? 0 : platform::shell_band_height(profile);
    // The band height is taken off the top and again off the bottom: with 240x320 and a band of
    // 26, origin (0,26) and size (240,268).
    Area area{Point{0, bar}, Size{screen.x, screen.y - 2 * bar}};
    if (!is_smartphone() && input_panel) {
        const platform::SipInfo sip = platform::get_sip_info();
        // A shown input panel cuts the area to the desktop left visible, measured from the area's
        // origin.
        if ((sip.flags & platform::SIPF_ON) && !Form::is_global_full_screen())
            area.size = Size{sip.visible_desktop.right, sip.visible_desktop.bottom} - area.origin;
    }
    return area;
}

void FormImpl::set_input_panel(Form& form, bool up)
{
    if (!is_smartphone())
        platform::sip_preference(form.window(), up);
}

// --- Modal loops -------------------------------------------------------------------------------

void FormImpl::process_message(const platform::Message& msg)
{
    platform::translate_message(msg);
    platform::dispatch_message(msg);
    if (is_smartphone())
        return;
    // On Pocket PC a key press and the character it produced are sent together as WM_FORM_KEY, so
    // the form sees them as one event.
    if (msg.message == platform::WM_KEYDOWN || msg.message == platform::WM_SYSKEYDOWN) {
        platform::Message typed;
        char16_t character = 0;
        if (platform::peek_message(typed, msg.window, platform::WM_CHAR, platform::WM_CHAR,
                                   platform::PM_REMOVE))
            character = static_cast<char16_t>(typed.wparam);
        // Control characters are sent as 0, which `handle_pocket_key` treats as a key with no
        // text.
        if (character < 32)
            character = 0;
        platform::send_message(msg.window, WM_FORM_KEY, msg.wparam, character);
    } else if (msg.message == platform::WM_CHAR) {
        // A character without its key press goes out with the character itself as wParam.
        const WParam character = msg.wparam;
        platform::send_message(msg.window, WM_FORM_KEY, character,
                               character < 32 ? 0 : static_cast<LParam>(character));
    }
}

void FormImpl::run_modal_loop(Form& form)
{
    std::optional<OtherFormsDisabled> others;
    // Other forms stay disabled only while an owned form's loop runs; the main form's loop
    // disables nothing.
    if (form.owner())
        others.emplace(form);
    // Builds the menu bar before the first message, so it shows before any input.
    if (form.menu_main())
        form.impl().menu_manager().update(form);

    const platform::WindowHandle own = form.window();
    const std::uint32_t shown_at = os::tick_count();
    // Clears the flag from an earlier run, so `closed` reports only a close during this run.
    form.impl().closed_ = false;
    ++loops().depth;
    for (;;) {
        // Checked before each wait, so an end message that an inner loop or a pump took ends this
        // loop on its next turn.
        if (take_ended(own))
            break;
        platform::Message msg;
        if (platform::get_message(msg) == 0) {
            // Every enclosing loop ends as well.
            if (loops().depth > 1)
                platform::post_quit_message(static_cast<int>(msg.wparam));
            break;
        }
        // Drops taps or keys given before the form showed.
        if (given_before(msg, shown_at)) {
            os::log() << u"FormImpl: input given before the form showed is dropped\n";
            continue;
        }
        process_message(msg);
    }
    --loops().depth;

    // Enabling the other forms comes before bringing the owner forward, as a disabled owner cannot
    // be shown in front.
    others.reset();
    Form* owner = form.owner();
    if (owner && platform::is_window_visible(owner->window()))
        owner->bring_to_front();
}

void FormImpl::pump_messages()
{
    platform::Message msg;
    while (platform::peek_message(msg)) {
        // WM_QUIT is posted again and the pump stops, so the enclosing modal loop finds it and
        // ends.
        if (msg.message == platform::WM_QUIT) {
            platform::post_quit_message(static_cast<int>(msg.wparam));
            return;
        }
        process_message(msg);
    }
}

} // namespace vestro
