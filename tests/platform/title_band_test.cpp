// The shell's title band: the active window's title, its OK button, full screen, and its place
// above the program's windows, on the headless screen.

#include "platform/menu/title_band.h"

#include "platform/device/device_profile.h"
#include "platform/display/headless_display.h"
#include "platform/font/font_engine.h"
#include "platform/menu/done_button.h"
#include "platform/window/full_screen.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Points at the running test's commands_ from SetUp to TearDown, so form_proc can record commands;
// while it is null, commands go unrecorded.
std::vector<WParam>* commands_seen = nullptr;

// Procedure of the test forms: records the wparam of each WM_COMMAND (IDOK when the OK button is
// tapped) and leaves every message, commands included, to the default procedure.
LResult form_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    if (message == WM_COMMAND && commands_seen)
        commands_seen->push_back(wparam);
    return default_window_proc(window, message, wparam, lparam);
}

// Dispatches every waiting message without translating it; these tests send taps but no keys.
void drain()
{
    Message m;
    while (peek_message(m))
        dispatch_message(m);
}

class TitleBandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        use_fixed_metric_fonts(true);
        commands_seen = &commands_;
        register_class(WindowClass{u"TitleBandTestForm", form_proc});
    }
    // The band goes first, then the forms it watches; messages left by their destruction are
    // dispatched before the display closes.
    void TearDown() override
    {
        band_.reset();
        for (WindowHandle window : windows_)
            destroy_window(window);
        drain();
        display_.reset();
        commands_seen = nullptr;
        use_fixed_metric_fonts(false);
        reset_device_profile();
    }
    // Each call sets a device and opens a fresh display and band, so a test opening several
    // devices must reset band_ and display_ between calls, as TakesTheShellsBandOfTheDevice does.
    void open(const char* device)
    {
        // The device is written as kind:widthxheight, for example pocketpc:240x320.
        set_device_profile(*parse_device_profile(device));
        display_.reset(
            static_cast<HeadlessDisplay*>(open_display(DisplayKind::headless).release()));
        ASSERT_TRUE(display_);
        band_ = std::make_unique<TitleBand>();
    }
    // A window of the program in the work area, shown and active.
    WindowHandle form(const std::u16string& title, Rect place = {})
    {
        // An empty place means the whole work area, which starts below the band, from y 26 on a
        // 240x320 Pocket PC.
        if (place.empty())
            place = get_work_area();
        CreateInfo info;
        info.class_name = u"TitleBandTestForm";
        info.title = title;
        // Visible from creation, so the form is activated at once and the band takes its title.
        info.style = WS_VISIBLE;
        info.x = place.left;
        info.y = place.top;
        info.width = place.width();
        info.height = place.height();
        windows_.push_back(create_window(info));
        return windows_.back();
    }

    std::unique_ptr<HeadlessDisplay> display_;
    std::unique_ptr<TitleBand> band_;
    std::vector<WindowHandle> windows_;
    std::vector<WParam> commands_;
};

TEST_F(TitleBandTest, TakesTheShellsBandOfTheDevice)
{
    struct Case {
        const char* device;
        Rect band;
    };
    // The band height scales with the screen: 26 rows at 240x320 doubles to 52 at 480x640, and
    // each time the work area begins at the band's bottom.
    const Case cases[] = {
        {"pocketpc:240x320", {0, 0, 240, 26}},
        {"pocketpc:480x640", {0, 0, 480, 52}},
        {"smartphone:176x220", {0, 0, 176, 20}},
        {"smartphone:240x320", {0, 0, 240, 27}},
    };
    for (const Case& c : cases) {
        open(c.device);
        EXPECT_EQ(get_window_rect(band_->window()), c.band) << c.device;
        EXPECT_TRUE(is_window_visible(band_->window())) << c.device;
        EXPECT_EQ(get_work_area().top, c.band.bottom) << c.device;
        // Destroying the band gives its rows back to the work area.
        band_.reset();
        EXPECT_EQ(get_work_area().top, 0) << "the room goes back with the band";
        // Closed before the next case opens a display for another device.
        display_.reset();
    }
}

TEST_F(TitleBandTest, ShowsTheTitleOfTheActiveWindow)
{
    open("pocketpc:240x320");
    EXPECT_EQ(band_->title(), u"");
    const WindowHandle main = form(u"Loading...");
    EXPECT_EQ(band_->title(), u"Loading...");
    set_window_text(main, u"Marvento");
    EXPECT_EQ(band_->title(), u"Marvento");
    const WindowHandle other = form(u"Settings");
    EXPECT_EQ(band_->title(), u"Settings");
    set_window_text(main, u"Not shown");
    EXPECT_EQ(band_->title(), u"Settings") << "only the active window's title shows";
    show_window(other, SW_HIDE);
    EXPECT_EQ(band_->title(), u"Not shown") << "the activation went back";
    const std::u16string tray = u"tray";
    // Looks for a window whose class and title are both tray; the band must be the one found.
    EXPECT_EQ(find_window(tray, &tray), band_->window()) << "the window a new title is told to";
    destroy_window(main);
    EXPECT_EQ(band_->title(), u"");

    // The title is drawn: the band differs from an empty one.
    drain();
    // The screen with the band drawn and no form, to compare against once a titled form is active.
    const Surface empty = display_->shown();
    form(u"Marvento");
    drain();
    const Surface shown = display_->shown();
    bool differs = false;
    // Only the band's rows are compared: 26 high and 240 wide on this device.
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 240; ++x)
            differs = differs || empty.pixel(x, y) != shown.pixel(x, y);
    EXPECT_TRUE(differs);
}

TEST_F(TitleBandTest, HidesForAFullScreenWindowWithItsOkButton)
{
    open("pocketpc:240x320");
    const WindowHandle main = form(u"Marvento");
    ASSERT_TRUE(shell_done_button(main, SHDB_SHOW));
    const WindowHandle ok = done_button_of(main);
    EXPECT_TRUE(is_window_visible(ok));

    // Hiding the taskbar hides the band and the OK button on it and lets the work area start at 0.
    shell_full_screen(main, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    EXPECT_TRUE(band_->hidden());
    EXPECT_FALSE(is_window_visible(band_->window()));
    EXPECT_FALSE(is_window_visible(ok));
    EXPECT_EQ(get_work_area().top, 0);
    // The form now covers the band's old rows, so the tap at (220, 10) lands on the form and not
    // on an OK button.
    move_window(main, 0, 0, 240, 320, true);
    display_->tap(Point{220, 10});
    drain();
    EXPECT_TRUE(commands_.empty()) << "no OK button over a full-screen window";

    shell_full_screen(main, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON);
    EXPECT_FALSE(band_->hidden());
    EXPECT_TRUE(is_window_visible(ok));
    EXPECT_EQ(get_work_area().top, 26);
    // With the band back, the same spot hits the OK button, which sends IDOK to the form.
    display_->tap(Point{220, 10});
    drain();
    EXPECT_EQ(commands_, (std::vector<WParam>{IDOK}));
}

TEST_F(TitleBandTest, ShowsOnlyTheActiveWindowsOkButton)
{
    open("pocketpc:240x320");
    const WindowHandle main = form(u"Marvento");
    ASSERT_TRUE(shell_done_button(main, SHDB_SHOW));
    const WindowHandle dialog = form(u"Dialog");
    EXPECT_FALSE(is_window_visible(done_button_of(main))) << "the dialog asked for none";
    // The dialog is active and asked for no OK button, so that spot hits the band itself.
    EXPECT_EQ(window_from_point(Point{220, 10}), band_->window());
    display_->tap(Point{220, 10});
    drain();
    EXPECT_TRUE(commands_.empty());

    ASSERT_TRUE(shell_done_button(dialog, SHDB_SHOW));
    EXPECT_EQ(window_from_point(Point{220, 10}), done_button_of(dialog));
    destroy_window(dialog);
    // Destroying the dialog activates main again, and main's OK button returns to that spot.
    EXPECT_EQ(window_from_point(Point{220, 10}), done_button_of(main)) << "back to the main OK";

    band_.reset();
    EXPECT_TRUE(is_window_visible(done_button_of(main))) << "without a band every OK shows";
}

TEST_F(TitleBandTest, StaysAboveTheProgramsWindows)
{
    open("pocketpc:240x320");
    // The form covers the whole screen, band rows included, yet the band stays first in the
    // z-order and takes the hit there.
    form(u"Marvento", Rect{0, 0, 240, 320});
    EXPECT_EQ(window_from_point(Point{100, 10}), band_->window());
    EXPECT_EQ(top_level_windows().front(), band_->window());
    // A newer, active form over those rows still stays below the band, while the band shows its
    // title.
    form(u"Over it", Rect{0, 0, 240, 100});
    EXPECT_EQ(window_from_point(Point{100, 10}), band_->window());
    EXPECT_EQ(band_->title(), u"Over it");
}

} // namespace
