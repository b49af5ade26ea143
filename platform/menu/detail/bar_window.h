#pragma once

// The window of one menu bar: its buttons, their places in the bottom band, the pointer and
// soft keys pressing them, and its drawing.

#include "platform/menu/detail/shell_look.h"
#include "platform/menu/menu_bar.h"
#include "platform/window/screen_band.h"

#include <vector>

namespace platform::detail {

class BarWindow {
public:
    enum class Layout {
        row,          // Pocket PC: buttons side by side from the left
        soft_buttons, // Pocket PC with soft buttons: the first at the left, the second right
        soft_keys,    // Smartphone: the same, captions at the outer edges
    };

    BarWindow(WindowHandle owner, Layout layout, std::vector<ToolbarButton> buttons);
    ~BarWindow();
    BarWindow(const BarWindow&) = delete;
    BarWindow& operator=(const BarWindow&) = delete;

    // The bar of a window, null for other windows.
    static BarWindow* of(WindowHandle window);
    // Whether a press at the screen point lands on a button of a menu bar that acts on it: any
    // but the one whose drop-down is `menu`, which a press only closes.
    static bool acts_at(Point screen, MenuHandle menu);

    // One button of one bar: a soft key, or the button a tap pressed.
    struct Button {
        WindowHandle bar = 0;
        int index = -1;
        bool operator==(const Button&) const = default;
    };
    // The soft key that a WM_HOTKEY sent to a bar stands for; none (index -1) for any other
    // window or hot key.
    static Button soft_key_of(WindowHandle window, WParam hot_key_id);
    // The button whose action runs now on this thread, so that what it opens (a menu) knows the
    // key that opened it; none outside a button's action.
    static Button acting();

    WindowHandle window() const { return window_; }
    std::vector<ToolbarButton>& buttons() { return buttons_; }
    // The buttons changed: place and draw them again.
    void changed();
    bool override_back(unsigned how);
    // Takes its place in the bottom band of the screen as it is now, and shows only while its
    // owner is the active window: the bar is cloaked while its owner is not active, and its
    // soft keys go with the activation.
    void follow_shell();

private:
    static LResult procedure(WindowHandle window, std::uint32_t message, WParam wparam,
                             LParam lparam);
    LResult handle(std::uint32_t message, WParam wparam, LParam lparam);
    void take_place();
    void follow_active_window();
    std::vector<Rect> places() const; // client coordinates, one per button (empty when hidden)
    int button_at(Point client) const;
    void press(int index);
    void release(int index);
    void fire(int index);
    void act(int index);
    void take_soft_keys(bool take);
    void paint();

    WindowHandle owner_;
    Layout layout_;
    std::vector<ToolbarButton> buttons_;
    ScreenBand band_;
    ShellFont font_;
    int pressed_ = -1;
    WindowHandle window_ = 0;
    bool soft_keys_taken_ = false;
};

} // namespace platform::detail
