// The main form on the screen of each edition at skin scales 1 and 2, after a walk of a minute:
// the figures, the head line and the preview, between the shell's title band and bar, against
// the golden screenshots. A process keeps the edition it first answered with, so the Smartphone
// screens are drawn by a run of their own (tests/app/CMakeLists.txt) and each run skips the
// screens of the other edition.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gps/geo/geodesy.h"
#include "platform/device/device_profile.h"
#include "platform/font/font_engine.h"
#include "platform/window/screen_band.h"
#include "platform/window/window.h"
#include "tests/app/support/edition.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/support/utc_time.h"
#include "tests/ui/support/golden.h"

namespace {

// 2009-01-05 10:00 UTC plus the seconds given: a walk north-east at 1.5 m/s, turning.
gps::Point walk(int seconds)
{
    const double t = seconds;
    gps::Point point;
    point.latitude = 46.0 + 1.5 * t * (1.0 + std::sin(t / 20.0)) / gps::metres_per_degree_latitude;
    point.longitude =
        7.0 +
        1.5 * t / (gps::metres_per_degree_longitude * std::cos(46.0 * gps::radians_per_degree));
    point.altitude = 1200.0 + 0.5 * t;
    point.time =
        DateTime::from_ticks(test_support::utc(2009, 1, 5, 10).ticks() +
                             static_cast<std::uint64_t>(seconds) * DateTime::ticks_per_second);
    point.speed = 1.5;
    point.satellites = 8;
    point.hdop = 1.0;
    return point;
}

class MainFormGolden : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { platform::use_fixed_metric_fonts(true); }
    void TearDown() override { platform::use_fixed_metric_fonts(false); }
};

TEST_P(MainFormGolden, ShowsTheWalk)
{
    if (!app_test::runs_as(GetParam()))
        GTEST_SKIP() << "another edition";
    app_test::MainFormSandbox sandbox(GetParam());
    sandbox.open_form();
    for (int second = 0; second <= 60; ++second)
        sandbox.feed(walk(second));
    // The form fills the work area between the title band and the bar on every screen: a
    // Smartphone 320 wide, which the table of bar heights does not list, has the bands of the
    // nearest width below, 240.
    const platform::DeviceProfile device = *platform::parse_device_profile(GetParam());
    const int band = platform::shell_band_height(device);
    EXPECT_GE(band, device.is_smartphone() ? 20 : 26);
    const platform::Rect work{0, band, device.screen_width, device.screen_height - band};
    EXPECT_EQ(platform::get_window_rect(sandbox.form().window()), work);
    std::string name = std::string("form_main_") + GetParam() + ".png";
    std::replace(name.begin(), name.end(), ':', '_');
    expect_matches_golden(sandbox.display().shown(), name);
}

INSTANTIATE_TEST_SUITE_P(Editions, MainFormGolden,
                         testing::Values("pocketpc:240x320", "pocketpc:480x640",
                                         "smartphone:176x220", "smartphone:352x440",
                                         "smartphone:320x240"));

} // namespace
