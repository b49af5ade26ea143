#pragma once

// A top-level screen of the program: the container of its skin form section, with a native
// window of its own (FormImpl), placed from the skin's start position inside the work area or
// over its owner form, drawing its "Background" picture under its controls, and run modally
// with `do_modal` (the main form's modal loop is the program's main loop). Application forms
// derive from it and override the Listener events they handle.
//
// The process keeps the list of live forms, the current form (the one whose modal loop runs
// innermost), the global full-screen flag and the counter of form timer ids.
//
// UI thread only.

#include "platform/window/window_types.h"
#include "ui/draw/picture.h"
#include "ui/form/container.h"
#include "ui/form/form_impl_holder.h"
#include "ui/skin/properties.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vestro {

// Where a form goes on one axis (skin "StartPositionX", "StartPositionY", each defaulting to
// "StartPosition"): see `Form::update_position`.
enum StartPosition : std::int32_t {
    start_at_skin_position = 0,
    start_centered_in_work_area = 1,
    start_centered_over_owner = 2,
    start_filling_work_area = 3,
    start_at_work_area_origin = 4,
    start_at_work_area_far_edge = 5,
    start_not_moved = 6,
};

class ControlButtonBase;

class Form : public FormImplHolder, public Container, public Properties::ReloadListener {
public:
    // Creates the window (visible, titled "Loading..."), builds the container of the skin
    // section `form_name`, places the window and creates the section's controls. The derived
    // form then builds its member controls.
    Form(Form* owner, Properties& properties, const std::u16string& form_name,
         Listener* parent_listener = nullptr);
    ~Form() override;

    // The window was activated or deactivated.
    virtual void on_activate() {}
    virtual void on_deactivate() {}
    // Sizes and places the window by the start positions.
    virtual void update_position();
    // Asked when the window is told to close.
    virtual bool can_close() { return true; }
    // Another start of the program handed over its command line; brings the form (or the
    // dialog over it) to the front.
    virtual void on_copy_data(const std::u16string& command_line);
    // A skin picture could not be loaded: a form without owner says so in a box (the picture's
    // name, scale and skin file), a running form closes, and the owner is told in turn.
    virtual void on_picture_failed_to_load(const Picture& picture);

    // Runs the form's modal loop until the form is closed; a dialog over a form that is ending
    // does not open (its window is hidden, no loop runs).
    void do_modal();
    // The form, or a form it belongs to, was closed and its loop is ending (for the main form:
    // the program is ending); it opens no popup menu, drop-down, message box or dialog.
    bool is_ending() const;
    // Asks the window to close (synchronously); a form whose `can_close` agrees ends its loop.
    void close();
    // After a new skin or language: controls, background and layout anew.
    void reload() override;
    void on_properties_reload() override { reload(); }
    // A key that no control takes: Enter presses the default button and Escape the cancel
    // button, and their release lets go of it, which clicks it.
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;

    // The buttons of Enter and Escape; null for none. Not owned: a button that leaves the form
    // is no longer pressed through it.
    void set_default_button(ControlButtonBase* button) { default_button_ = button; }
    void set_cancel_button(ControlButtonBase* button) { cancel_button_ = button; }
    ControlButtonBase* default_button() const { return default_button_; }
    ControlButtonBase* cancel_button() const { return cancel_button_; }
    // A control of the form, or of a panel in it, left its container.
    void forget_control(const Control& control);

    // A window timer; ids count up from 1 across the process.
    std::uint32_t start_timer(double seconds);
    void stop_timer(std::uint32_t timer_id);

    // Adds the rectangle to the part of the window drawn at the next paint.
    void invalidate(Point position, Size size);
    // The whole form is drawn anew, into a new back buffer.
    void reset_paint();

    // The platform's box with an OK button, owned by the form's window (no window without a
    // form); caption and text shown as they are. `flags` may add an icon (platform message box
    // flags). Nothing shows over a form that is ending.
    static void message_box(Form* form, const std::u16string& caption, const std::u16string& text,
                            std::uint32_t flags = 0);

    // Screen coordinates of the window's top-left corner.
    Point get_window_position() const;
    void move_window(Point position, Size size);

    void set_full_screen(bool full_screen);
    bool is_full_screen() const { return full_screen_; }
    // Tells every form's window when the global flag changes.
    static void apply_full_screen(bool full_screen);
    static bool is_global_full_screen();

    // The menu bar is rebuilt at the next message and the main-menu control repainted.
    void rebuild_menu();
    // The control whose presence switches the form's menu on; one per form.
    void register_menu_main(Control& control);
    void unregister_menu_main(Control& control);
    Control* menu_main() const { return menu_main_; }

    // Shows the form window, or the enabled dialog that runs over it, in front.
    void bring_to_front();

    platform::WindowHandle window() const;
    Form* owner() const { return owner_; }
    bool is_modal() const { return modal_; }
    const Picture& background() const { return background_; }

    // Every live form in construction order.
    static const std::vector<Form*>& all_forms();
    // The form whose modal loop runs innermost, or null.
    static Form* current_form();

private:
    void load_background();
    // The button that the key presses when no control takes it, or null.
    ControlButtonBase* button_of_key(KeyCode key) const;
    // One axis of the start-position table.
    void place_axis(int start, int needed, int work_origin, int work_size, int owner_position,
                    int owner_size, int current_position, int current_size, int skin_position,
                    int& position, int& size) const;

    ControlButtonBase* default_button_ = nullptr;
    ControlButtonBase* cancel_button_ = nullptr;
    bool modal_ = false;
    Form* owner_;
    Control* menu_main_ = nullptr;
    Picture background_;
    int start_position_ = 0;
    int start_position_x_ = 0;
    int start_position_y_ = 0;
    bool full_screen_ = false;
};

} // namespace vestro
