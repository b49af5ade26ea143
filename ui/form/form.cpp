/*
 * Tracks every live form in one process-wide registry, together with the current (innermost modal)
 * form, the full-screen state last given to the shell and a shared timer counter. A form places
 * its window from its skin's start-position codes one axis at a time, and it re-lays its controls
 * whenever the window size differs from the last rectangle. do_modal makes the form current,
 * applies its full-screen wish, runs the loop, then restores the previous form's menu and
 * full-screen state. Enter and Escape fall to the default and cancel buttons when no control
 * consumes them. Invalidation collects into the implementation's region before the window is told.
 */
#include "ui/form/form.h"

#include "base/fatal/gluck.h"
#include "base/fundo/text.h"
#include "base/os/log.h"
#include "base/os/time.h"
#include "platform/window/full_screen.h"
#include "platform/window/message.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"
#include "ui/controls/control_button_base.h"
#include "ui/form/control.h"
#include "ui/form/form_impl.h"
#include "ui/form/points.h"

#include <algorithm>

namespace vestro {

namespace {

// The process-wide state of the forms; the UI thread alone touches it.
struct FormsState {
    // Forms in the order they were constructed; a destroyed form removes itself.
    std::vector<Form*> all_forms;
    Form* current_form = nullptr;
    bool full_screen = false;
    // Starts at 1, so 0 stays free to mean "no timer", which stop_timer ignores.
    std::uint32_t next_timer = 1;
};

FormsState& forms_state()
{
    static FormsState state;
    return state;
}

// The show command that restores and activates a window.
constexpr int show_restored = 13;

void show_in_front(platform::WindowHandle window)
{
    platform::show_window(window, show_restored);
    platform::set_foreground_window(window);
}

void log_do_modal(int step)
{
    os::log() << os::seconds_since_start() << u" Form::do_modal: " << step << u"\n";
}

} // namespace

// The implementation and the menu items learn of the form before load_background, which positions
// the window and rebuilds the menu. The controls are created last, once the form's own skin is
// read.
Form::Form(Form* owner, Properties& properties, const std::u16string& form_name,
           Listener* parent_listener)
    : FormImplHolder(owner),
      Container(this, properties, form_name, ControlMode::BY_ID, parent_listener), owner_(owner)
{
    impl().set_form(this);
    menu_items().set_form(this);
    forms_state().all_forms.push_back(this);
    properties.add_reload_listener(*this);
    load_background();
    create_controls();
}

Form::~Form()
{
    menu_items().set_form(nullptr);
    std::erase(forms_state().all_forms, this);
    // Clears the current form so that do_modal's restore and current_form() never point at a
    // destroyed form.
    if (forms_state().current_form == this)
        forms_state().current_form = nullptr;
    properties().remove_reload_listener(*this);
}

const std::vector<Form*>& Form::all_forms()
{
    return forms_state().all_forms;
}

Form* Form::current_form()
{
    return forms_state().current_form;
}

platform::WindowHandle Form::window() const
{
    return impl().window();
}

// --- Skin and position -------------------------------------------------------------------------

void Form::load_background()
{
    background_ = Container::get_picture(u"Background", Picture());
    start_position_ = properties().get_form_int(section(), u"StartPosition", 0);
    // Each axis defaults to StartPosition, so a skin that sets only that key gets the same
    // placement on both axes.
    start_position_x_ = properties().get_form_int(section(), u"StartPositionX", start_position_);
    start_position_y_ = properties().get_form_int(section(), u"StartPositionY", start_position_);
    update_position();
    reset_paint();
    rebuild_menu();
}

void Form::reload()
{
    Container::reload();
    load_background();
    // Passing the unchanged rectangle makes the controls lay themselves out again against the
    // reloaded skin.
    set_rect(get_position(), get_size());
}

void Form::place_axis(int start, int needed, int work_origin, int work_size, int owner_position,
                      int owner_size, int current_position, int current_size, int skin_position,
                      int& position, int& size) const
{
    // Worked example when centred in the work area: work origin 0, work size 320 and needed 200
    // give position 0 + (320 - 200) / 2 = 60. When filling the work area with needed 400 and work
    // size 320, the size stays 400 at the origin. The default case keeps the window where it is
    // and only grows it to the needed size.
    size = needed;
    switch (start) {
    case start_at_skin_position:
        position = skin_position;
        return;
    case start_centered_in_work_area:
        position = work_origin + (work_size - size) / 2;
        return;
    case start_centered_over_owner:
        position = owner_position + (owner_size - size) / 2;
        return;
    case start_filling_work_area:
        size = std::max(needed, work_size);
        position = work_origin;
        return;
    case start_at_work_area_origin:
        position = work_origin;
        return;
    case start_at_work_area_far_edge:
        position = work_origin + work_size - size;
        return;
    default:
        size = std::max(current_size, needed);
        position = current_position;
        return;
    }
}

void Form::update_position()
{
    const Size needed = get_needed_size();
    const Point current_position = get_window_position();
    const Size current_size = point_max(get_size(), needed);
    const Point skin_position = properties().get_form_point(section(), u"Position", Point{0, 0});
    // Either axis marked start_not_moved leaves the window untouched on both axes, as does a form
    // that has no size yet.
    if (start_position_x_ == start_not_moved || start_position_y_ == start_not_moved)
        return;
    if (get_size() == Size{0, 0})
        return;
    const FormImpl::Area work = FormImpl::get_work_area(true);
    // Without an owner, centring over the owner centres in the work area instead.
    const Point owner_position = owner_ ? owner_->get_window_position() : work.origin;
    const Size owner_size = owner_ ? owner_->get_size() : work.size;
    Point position;
    Size size;
    place_axis(start_position_x_, needed.x, work.origin.x, work.size.x, owner_position.x,
               owner_size.x, current_position.x, current_size.x, skin_position.x, position.x,
               size.x);
    place_axis(start_position_y_, needed.y, work.origin.y, work.size.y, owner_position.y,
               owner_size.y, current_position.y, current_size.y, skin_position.y, position.y,
               size.y);
    move_window(position, size);
}

Point Form::get_window_position() const
{
    const platform::Rect r = platform::get_window_rect(window());
    return Point{r.left, r.top};
}

void Form::move_window(Point position, Size size)
{
    if (current_form() == this) {
        // The title band comes back when the form leaves full screen, since the shell keeps
        // the request with the window.
        if (forms_state().full_screen)
            platform::shell_full_screen(window(),
                                        platform::SHFS_HIDETASKBAR | platform::SHFS_HIDESIPBUTTON);
        else if (platform::hides_task_bar(window()))
            platform::shell_full_screen(window(),
                                        platform::SHFS_SHOWTASKBAR | platform::SHFS_SHOWSIPBUTTON);
    }
    platform::move_window(window(), position.x, position.y, size.x, size.y, true);
    // A window made at the size it is placed at hears of no change of size (WM_SIZE), yet the
    // controls still have the skin's designed size to grow from.
    if (!(get_size() == size)) {
        set_rect(Point{0, 0}, size);
        reset_paint();
    }
}

// --- Full screen -------------------------------------------------------------------------------

void Form::set_full_screen(bool full_screen)
{
    // The flag is always stored, but only the current form changes the shell; any other form has
    // it applied by do_modal when it becomes current.
    if (full_screen != full_screen_) {
        full_screen_ = full_screen;
        if (current_form() == this)
            apply_full_screen(full_screen);
    }
    // Runs even when nothing changed: the menu bar shows only while the window is visible and not
    // full screen.
    impl().menu_manager().set_visible(*this,
                                      platform::is_window_visible(window()) && !full_screen_);
}

void Form::apply_full_screen(bool full_screen)
{
    // Compared with the global state, so repeated calls with the same value send nothing.
    if (full_screen == forms_state().full_screen)
        return;
    forms_state().full_screen = full_screen;
    // Walks a copy and checks that each form is still registered, so a form removed while the
    // messages go out is skipped.
    const std::vector<Form*> forms = forms_state().all_forms;
    for (Form* form : forms)
        if (std::find(all_forms().begin(), all_forms().end(), form) != all_forms().end())
            platform::send_message(form->window(), platform::WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
}

bool Form::is_global_full_screen()
{
    return forms_state().full_screen;
}

// --- The modal run -----------------------------------------------------------------------------

void Form::do_modal()
{
    // An owner that is closing, or whose own owner is, means this form hides instead of running.
    if (owner_ && owner_->is_ending()) {
        platform::show_window(window(), platform::SW_HIDE);
        return;
    }
    // Remembering the outer current form lets nested modal runs unwind in order.
    Form* const remembered = current_form();
    forms_state().current_form = this;
    modal_ = true;
    log_do_modal(1);
    log_do_modal(2);
    apply_full_screen(full_screen_);
    set_active(true);
    log_do_modal(3);
    FormImpl::run_modal_loop(*this);
    set_active(false);
    modal_ = false;
    forms_state().current_form = remembered;
    // The outer form gets its menu and full-screen state back; with no outer form, full screen is
    // left.
    if (remembered) {
        remembered->rebuild_menu();
        apply_full_screen(remembered->is_full_screen());
    } else {
        apply_full_screen(false);
    }
}

bool Form::is_ending() const
{
    // True if this form or any form up its owner chain has been closed.
    for (const Form* form = this; form; form = form->owner())
        if (form->impl().closed())
            return true;
    return false;
}

void Form::close()
{
    os::log() << u"Form WM_CLOSE sent\n";
    platform::send_message(window(), platform::WM_CLOSE, 0, 0);
}

void Form::on_copy_data(const std::u16string& command_line)
{
    // The command line is not used here; the form only comes to the front.
    bring_to_front();
}

void Form::on_picture_failed_to_load(const Picture& picture)
{
    // Only the topmost form in the owner chain shows the box, and owned forms pass the failure up,
    // so one box appears. Without a key the text reads name=, scale= and base_path= with empty
    // values. Each modal form along the chain closes.
    if (!owner_) {
        const BitmapKey* key = picture.get_key();
        std::u16string text = u"name=";
        if (key) {
            text += key->name;
            text += u"\nscale=";
            fundo::append_int(text, key->scale);
            text += u"\nbase_path=" + key->archive;
        } else {
            text += u"\nscale=\nbase_path=";
        }
        message_box(this, properties().translate_or(u"on_picture_failed_to_load", u"Out of memory"),
                    text);
    }
    if (modal_)
        close();
    if (owner_)
        owner_->on_picture_failed_to_load(picture);
}

void Form::bring_to_front()
{
    platform::WindowHandle owner = window();
    // A disabled window is skipped for a window whose parent is that window, found through
    // enumeration. The search repeats until an enabled window comes to the front or no such window
    // exists.
    while (owner != 0) {
        if (platform::is_window_enabled(owner)) {
            show_in_front(owner);
            return;
        }
        platform::WindowHandle above = 0;
        // The callback returns false at the first window whose parent is the current candidate,
        // taking it as the next one.
        platform::enum_windows([&](platform::WindowHandle candidate) {
            if (platform::get_parent(candidate) != owner)
                return true;
            above = candidate;
            return false;
        });
        owner = above;
    }
}

// --- Keys ----------------------------------------------------------------------------------------

ControlButtonBase* Form::button_of_key(KeyCode key) const
{
    if (key == KeyCode::escape)
        return cancel_button_;
    if (key == KeyCode::enter)
        return default_button_;
    return nullptr;
}

bool Form::on_key_down(KeyCode key)
{
    // The focused control gets the key first; only an unconsumed Enter or Escape presses the
    // default or cancel button.
    if (Container::on_key_down(key))
        return true;
    ControlButtonBase* button = button_of_key(key);
    if (!button)
        return false;
    button->set_pressed(true);
    return true;
}

bool Form::on_key_up(KeyCode key)
{
    if (Container::on_key_up(key))
        return true;
    ControlButtonBase* button = button_of_key(key);
    if (!button)
        return false;
    // The press from key down is released here, so a button sees the same down-then-up order as a
    // tap.
    button->set_pressed(false);
    return true;
}

void Form::forget_control(const Control& control)
{
    // Called as a control goes away, so the key buttons never refer to a destroyed control.
    if (default_button_ == &control)
        default_button_ = nullptr;
    if (cancel_button_ == &control)
        cancel_button_ = nullptr;
}

// --- Timers, painting, boxes -------------------------------------------------------------------

std::uint32_t Form::start_timer(double seconds)
{
    // Ids come from one process-wide counter, so no two forms share a timer id. Seconds become
    // whole milliseconds: 0.25 gives 250, and 0.0005 gives 0.
    const std::uint32_t id = forms_state().next_timer++;
    platform::set_timer(window(), id, static_cast<std::uint32_t>(seconds * 1000));
    return id;
}

void Form::stop_timer(std::uint32_t timer_id)
{
    if (timer_id != 0)
        platform::kill_timer(window(), timer_id);
}

void Form::invalidate(Point position, Size size)
{
    // The window is told about the bounding box of everything collected so far. For example,
    // origin (10, 20) and size (30, 40) give the rectangle 10, 20, 40, 60.
    impl().add_invalid(position, size);
    const platform::Rect area{impl().invalid_origin().x, impl().invalid_origin().y,
                              impl().invalid_origin().x + impl().invalid_size().x,
                              impl().invalid_origin().y + impl().invalid_size().y};
    platform::invalidate_rect(window(), &area, false);
}

void Form::reset_paint()
{
    // The invalid region restarts at the full size and the back buffer is dropped, so the next
    // paint redraws everything at the current size.
    impl().reset_invalid(get_size());
    impl().drop_back_buffer();
    platform::invalidate_rect(window(), nullptr, false);
    invalidate(Point{0, 0}, get_size());
}

void Form::message_box(Form* form, const std::u16string& caption, const std::u16string& text,
                       std::uint32_t flags)
{
    // A form that is closing, or whose owner chain is, shows no box. The OK button is always added
    // to the caller's flags.
    if (form && form->is_ending())
        return;
    platform::show_message_box(form ? static_cast<int>(form->window()) : 0, text, caption,
                               platform::message_box_ok | flags);
}

// --- Menu --------------------------------------------------------------------------------------

void Form::rebuild_menu()
{
    // Does nothing on a form with no menu-main control registered.
    if (!menu_main_)
        return;
    impl().menu_manager().invalidate();
    menu_main_->invalidate();
}

void Form::register_menu_main(Control& control)
{
    // Each form holds one menu-main control; registering a second one is reported through Gluck.
    if (menu_main_)
        Gluck(u"Form::register_menu_main", u"Menu main is already exists");
    menu_main_ = &control;
    rebuild_menu();
}

void Form::unregister_menu_main(Control& control)
{
    // Only the registered control may unregister; any other control is reported through Gluck.
    if (menu_main_ != &control)
        Gluck(u"Form::unregister_menu_main", u"Menus do not match");
    menu_main_ = nullptr;
    rebuild_menu();
}

} // namespace vestro
