// The test skin's form, opened in its window under the shell's title band on the headless
// screen at scale 1 (pocketpc:240x320) and scale 2 (pocketpc:480x640), driven by injected keys
// and taps, compared pixel for pixel with tests/data/golden/forms_*.png (see
// tests/ui/support/golden.h).

#include <gtest/gtest.h>

#include "platform/device/device_profile.h"
#include "platform/display/headless_display.h"
#include "platform/font/font_engine.h"
#include "platform/menu/title_band.h"
#include "tests/ui/support/golden.h"
#include "tests/ui/support/test_form.h"
#include "tests/ui/support/test_skin.h"
#include "ui/form/form_impl.h"
#include "ui/skin/properties.h"

namespace {

using vestro::Point;
using vestro::Size;

// A device profile, the scale the skin must report for it, and the golden images for the form just
// opened and after driving.
struct GoldenCase {
    const char* device;
    int scale;
    const char* opened;
    const char* driven;
};

class FormGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    // Fixed-metric fonts make the text pixels match the golden images; TearDown turns them off and
    // resets the profile for later tests.
    void SetUp() override { platform::use_fixed_metric_fonts(true); }
    void TearDown() override
    {
        platform::use_fixed_metric_fonts(false);
        platform::reset_device_profile();
    }
};

TEST_P(FormGolden, TheFormDrawsItselfAndAnswersKeysAndTaps)
{
    const GoldenCase& c = GetParam();
    // The profile must be set before the display opens and before the screen size is read, since
    // both depend on it.
    platform::set_device_profile(*platform::parse_device_profile(c.device));
    std::string error;
    auto display = platform::open_display(platform::DisplayKind::headless, &error);
    ASSERT_TRUE(display) << error;
    auto& headless = static_cast<platform::HeadlessDisplay&>(*display);
    const Size screen = vestro::FormImpl::get_screen_size();
    const platform::TitleBand band;

    vestro::Properties skin;
    // The skin is laid out for the screen and the work area, and it must accept the test skin's
    // name and reach the case's scale.
    skin.load_skin(test_skin(), screen, vestro::FormImpl::get_work_area(false).size);
    ASSERT_TRUE(skin.check_version(u"Marvento_test", screen));
    ASSERT_EQ(skin.get_scale(), c.scale);
    TestForm form(skin);
    form.set_active(true);
    // Pumping lets activation and painting finish before the focus is checked and the screen
    // captured.
    vestro::FormImpl::pump_messages();
    ASSERT_TRUE(form.ok.is_focused());
    // The form's window sits at the work area's origin, under the title band.
    EXPECT_EQ(form.get_window_position(), vestro::FormImpl::get_work_area(false).origin);
    expect_matches_golden(headless.shown(), c.opened);

    // Tab moves the focus from OK to Cancel; the tap then lands 4 pixels inside Cancel, in screen
    // coordinates, from the window position plus the control's position.
    headless.press_key(9, u'\t'); // Tab: the focus goes to Cancel
    const Point cancel = form.get_window_position() + form.cancel.position() + Point{4, 4};
    headless.tap(to_platform(cancel));
    vestro::FormImpl::pump_messages();
    EXPECT_TRUE(form.cancel.is_focused());
    expect_matches_golden(headless.shown(), c.driven);
}

// One instance per scale, each with its own device profile and golden files.
INSTANTIATE_TEST_SUITE_P(
    Scales, FormGolden,
    ::testing::Values(
        GoldenCase{"pocketpc:240x320", 1, "forms_opened_240x320.png", "forms_driven_240x320.png"},
        GoldenCase{"pocketpc:480x640", 2, "forms_opened_480x640.png", "forms_driven_480x640.png"}));

} // namespace
