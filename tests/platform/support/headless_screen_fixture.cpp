/*
 * Prepares the headless screen for shell-window tests. SetUp turns on fixed-metric fonts, installs
 * the fixture's device profile and opens a headless display. TearDown first dispatches any
 * messages still waiting, then closes the display and restores the fonts and device.
 */
#include "tests/platform/support/headless_screen_fixture.h"

#include "platform/font/font_engine.h"
#include "platform/window/message.h"

using namespace platform;

void HeadlessScreenFixture::SetUp()
{
    use_fixed_metric_fonts(true);
    set_device_profile(profile_);
    display_.reset(static_cast<HeadlessDisplay*>(open_display(DisplayKind::headless).release()));
    ASSERT_TRUE(display_);
}

void HeadlessScreenFixture::TearDown()
{
    drain();
    display_.reset();
    use_fixed_metric_fonts(false);
    reset_device_profile();
}

void HeadlessScreenFixture::drain()
{
    Message m;
    while (peek_message(m)) {
        translate_message(m);
        dispatch_message(m);
    }
}
