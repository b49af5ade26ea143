#pragma once

// The shell's title band, the top band of the screen: it shows the title of the active window
// and, at its right end, the OK button (done_button.h) of the active window when that window
// asked for one; the OK buttons of other windows are hidden. While the active window asks the
// shell to hide its task bar (full_screen.h) the band and its OK button are hidden and the
// band's room goes back to the work area. The band lies above the program's windows and never
// takes the activation; it is as high as the shell's bands of the device (`shell_band_height`),
// and follows a new screen size (a rotation) with its OK button.
// Its window is the one of class and title "tray" that Smartphone programs tell of a new title.
//
// A `TitleBand` holds the band for its lifetime: the program holds one while its display is
// open, tests that show the shell make their own. One at a time; UI thread. The band follows
// changes made on its own thread at once, changes made on other threads when its thread next
// handles messages.

#include "platform/window/screen_band.h"
#include "platform/window/window_types.h"

#include <string>

namespace platform {

class TitleBand {
public:
    TitleBand();
    ~TitleBand();
    TitleBand(const TitleBand&) = delete;
    TitleBand& operator=(const TitleBand&) = delete;

    WindowHandle window() const { return window_; }
    // The title shown now; empty while no window is active.
    const std::u16string& title() const { return title_; }
    // The band is hidden for a full-screen window.
    bool hidden() const { return hidden_; }

    // Looks at the active window again; the window system calls it after every change the band
    // follows.
    void refresh();

private:
    static LResult procedure(WindowHandle window, std::uint32_t message, WParam wparam,
                             LParam lparam);
    void follow_active_window();
    void place_done_buttons(WindowHandle shown_button);
    void keep_at_right_end(WindowHandle button);
    void keep_on_top(WindowHandle shown_button);
    void paint();

    ScreenBand band_;
    WindowHandle window_ = 0;
    std::u16string title_;
    bool hidden_ = false;
    bool has_done_button_ = false;
    bool refreshing_ = false;
};

} // namespace platform
