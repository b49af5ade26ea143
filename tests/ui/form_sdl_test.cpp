// The test skin's form in a real SDL2 window on a virtual X server, driven by xdotool as a user
// would (a key, then a tap), shows exactly what the headless screen shows after the same input.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/device/device_profile.h"
#include "platform/device/shell.h"
#include "platform/display/headless_display.h"
#include "platform/display/host_library_leaks.h"
#include "platform/display/sdl_display.h"
#include "platform/font/font_engine.h"
#include "platform/menu/title_band.h"
#include "platform/text/utf8.h"
#include "platform/window/message.h"
#include "tests/support/slow_unwinder.h"
#include "tests/support/xvfb_server.h"
#include "tests/ui/support/golden.h"
#include "tests/ui/support/test_form.h"
#include "tests/ui/support/test_skin.h"
#include "ui/form/form_impl.h"
#include "ui/skin/properties.h"

namespace {

using vestro::Point;
using vestro::Size;

bool xdotool(const std::vector<std::u16string>& arguments)
{
    const auto status = platform::run_program(u"xdotool", arguments);
    return status && *status == 0;
}

std::u16string number(int value)
{
    return platform::utf8_to_utf16(std::to_string(value));
}

// Handles the UI thread's messages until `done` holds. The host's events arrive in their own
// time; a generous bound only keeps a broken run from hanging.
bool wait_for(const std::function<bool()>& done)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        platform::wait_message(20);
        vestro::FormImpl::pump_messages();
    }
    return true;
}

class FormInSdlWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!on_path("Xvfb") || !on_path("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        platform::use_fixed_metric_fonts(true);
        platform::set_device_profile(*platform::parse_device_profile("pocketpc:240x320"));
    }
    void TearDown() override
    {
        platform::use_fixed_metric_fonts(false);
        platform::reset_device_profile();
    }

    // Opens the form on the open display and waits until it is drawn.
    static void open(vestro::Properties& skin)
    {
        const Size screen = vestro::FormImpl::get_screen_size();
        skin.load_skin(test_skin(), screen, vestro::FormImpl::get_work_area(false).size);
        ASSERT_TRUE(skin.check_version(u"Marvento_test", screen));
    }
};

TEST_F(FormInSdlWindow, ShowsWhatTheHeadlessScreenShowsAfterTheSameInput)
{
    platform::Surface headless_shot;
    {
        std::string error;
        auto display = platform::open_display(platform::DisplayKind::headless, &error);
        ASSERT_TRUE(display) << error;
        auto& headless = static_cast<platform::HeadlessDisplay&>(*display);
        const platform::TitleBand band;
        vestro::Properties skin;
        open(skin);
        TestForm form(skin);
        form.set_active(true);
        vestro::FormImpl::pump_messages();
        headless.press_key(9, u'\t');
        headless.tap(
            to_platform(form.get_window_position() + form.cancel.position() + Point{4, 4}));
        vestro::FormImpl::pump_messages();
        headless_shot = headless.shown();
    }

    Xvfb server;
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    ::setenv("DISPLAY", server.name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    std::string error;
    auto display = platform::open_display(platform::DisplayKind::sdl, &error);
    ASSERT_TRUE(display) << error;
    auto& sdl = static_cast<platform::SdlDisplay&>(*display);
    const platform::TitleBand band;
    vestro::Properties skin;
    open(skin);
    TestForm form(skin);
    form.set_active(true);
    ASSERT_TRUE(wait_for([&] { return form.impl().invalid_size() == Size{0, 0}; }));

    // The keyboard follows the pointer on a server without a window manager.
    const Point window = Point{sdl.window_position().x, sdl.window_position().y};
    const Point cancel = window + form.get_window_position() + form.cancel.position() + Point{4, 4};
    ASSERT_TRUE(xdotool({u"mousemove", number(window.x + 120), number(window.y + 150)}));
    ASSERT_TRUE(xdotool({u"key", u"Tab"}));
    ASSERT_TRUE(wait_for([&] { return form.cancel.is_focused(); }));
    ASSERT_TRUE(xdotool({u"mousemove", number(cancel.x), number(cancel.y), u"click", u"1"}));
    ASSERT_TRUE(wait_for([&] { return form.title_text() == u"Cancel tapped"; }));
    ASSERT_TRUE(wait_for([&] { return form.impl().invalid_size() == Size{0, 0}; }));
    display->pump();

    EXPECT_EQ(count_differing_pixels(headless_shot, display->shown()), 0);
    expect_matches_golden(display->shown(), "forms_driven_240x320.png");
    ::unsetenv("DISPLAY");
}

} // namespace
