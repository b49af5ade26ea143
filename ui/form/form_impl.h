#pragma once

// The platform half of a form: it registers the window class, creates and owns the form's
// native window and the edition's menu manager, and turns every window message into calls on
// its form: size, activation, painting (through a back buffer, or straight to the screen when
// the registry value "Flicker" is set), closing, settings changes, another instance's command
// line, keys and characters, the input method's finished text, menus, timers and the stylus with
// tap-and-hold recognition.
//
// It also runs the modal loops. A loop ends only on the end message (WM_USER+33) addressed to
// its own form's window, or on WM_QUIT; an end message that another loop takes (a dialog's, a
// popup menu's, a message box's, or `pump_messages`) reaches the form's window there and is
// kept until that form's loop looks for it, and a quit taken by an inner loop or by
// `pump_messages` is posted again so every enclosing loop ends too. Closing a form also ends the
// popup menus, drop-downs and message boxes open over it, with nothing chosen.
//
// UI thread only.

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_owner.h"
#include "platform/window/window_types.h"
#include "ui/draw/geometry.h"
#include "ui/form/control_subclass.h"
#include "ui/form/menu_manager_impl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vestro {

class Form;

// The form window's own messages.
inline constexpr std::uint32_t WM_FORM_KEY = platform::WM_USER + 2; // Pocket PC key + character
inline constexpr std::uint32_t WM_FORM_SETTINGCHANGE = platform::WM_USER + 4;
inline constexpr std::uint32_t WM_FORM_END_MODAL = platform::WM_USER + 33;
inline constexpr std::uint32_t WM_FORM_COPYDATA_WAITING = platform::WM_USER + 34;

// wParam of the setting-change messages.
inline constexpr platform::WParam SPI_SETWORKAREA = 47;
inline constexpr platform::WParam SPI_SETSIPINFO = 224;
inline constexpr platform::WParam SETTING_DISPLAY_RESOLUTION = 0x3002;

class FormImpl : public ControlSubclass {
public:
    // The work area: origin and size.
    struct Area {
        Point origin;
        Size size;
        friend bool operator==(const Area&, const Area&) = default;
    };

    // Creates the window for a form with that owner (visible, titled "Loading...").
    explicit FormImpl(Form* owner);
    // Destroys the window and drops the back buffer and the queued command lines.
    ~FormImpl() override;

    platform::LResult on_message(std::uint32_t message, platform::WParam wparam,
                                 platform::LParam lparam, bool& call_default) override;

    void set_form(Form* form) { form_ = form; }
    Form* form() const { return form_; }
    MenuManagerImpl& menu_manager() const { return *menu_manager_; }
    platform::WindowHandle window() const { return hwnd(); }

    // Gives the form window the keyboard focus (the native edit hands it back this way).
    void set_focus_if_activated();

    // The form's pending invalid rectangle.
    void add_invalid(Point position, Size size);
    void reset_invalid(Size form_size);
    Point invalid_origin() const { return invalid_origin_; }
    Size invalid_size() const { return invalid_size_; }
    // The back buffer is made anew at the next paint.
    void drop_back_buffer();
    bool flicker() const { return flicker_; }
    // The form agreed to close and its modal loop has not run again since.
    bool closed() const { return closed_; }

    // Pocket PC: raises or lowers the input panel for the form's window.
    static void set_input_panel(Form& form, bool up);

    // The edition (Smartphone or Pocket PC) and whether the system is above version 4; the
    // first answer holds for the life of the process.
    static bool is_smartphone();
    static bool is_os_after_4();
    static Size get_screen_size();
    // Below the title band and above the menu bar (none of either while full screen); with
    // `input_panel` on Pocket PC also above a shown input panel.
    static Area get_work_area(bool input_panel);

    // The modal loop of a form, and the handling of one message in any loop of the forms.
    static void run_modal_loop(Form& form);
    static void process_message(const platform::Message& msg);
    // Handles the waiting messages, for long computations on the UI thread.
    static void pump_messages();

private:
    void register_window_class() const;
    void create_form_window(Form* owner);
    void paint();
    void paint_direct(platform::DcHandle dc, const platform::Rect& client);
    void paint_buffered(platform::DcHandle dc, const platform::Rect& client);
    void handle_close();
    void handle_setting_change(platform::WParam wparam);
    void handle_copy_data(platform::LParam lparam);
    void handle_copy_data_waiting();
    void keep_end_of_loop();
    void handle_activate(platform::WParam wparam, bool& call_default);
    void handle_pocket_key(platform::WParam wparam, platform::LParam lparam);
    void handle_button_down(Point point);
    void pointer_down(Point point, int kind, bool double_tap);
    void pointer_up(Point point, int kind);
    void handle_capture_changed();
    void log_focus(const char16_t* what, platform::WParam other, const char16_t* towards);
    void update_menu();

    std::unique_ptr<MenuManagerImpl> menu_manager_;
    std::vector<std::u16string> copy_data_queue_;
    std::array<bool, 3> pressed_{};
    std::array<bool, 3> double_tap_{};
    Point last_point_;
    bool flicker_ = false;
    Point invalid_origin_;
    Size invalid_size_;
    platform::GdiOwner back_buffer_;
    Form* form_ = nullptr;
    bool closed_ = false;
};

} // namespace vestro
