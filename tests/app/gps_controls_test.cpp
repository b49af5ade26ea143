// The receiver-state picture and the sky plot on the shipped dialogs skin: the picture of each
// state and of DGPS, the state without a driver and an unknown state; the picture and the
// place of each satellite, entries that no GSV sentence filled (not drawn), and the plot emptied
// when the driver goes; both controls following a driver through a group.

#include <gtest/gtest.h>

#include "app/gps_controls/control_gps_state.h"
#include "app/gps_controls/control_sky_view.h"
#include "base/os/application.h"
#include "gps/nmea/driver_nmea.h"
#include "gps/receiver/control_group.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/app/support/fake_driver.h"
#include "tests/base/support/scheduler_sandbox.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/ui/support/golden.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"

namespace {

using gps::controls::ControlGPSState;
using gps::controls::ControlSkyView;

// A receiver that has told nothing yet.
struct SkyDriver : app_test::FakeDriver {
    SkyDriver() { state = GpsState::UNKNOWN; }
};

bool same_picture(const vestro::Picture& a, const vestro::Picture& b)
{
    return a.get_bitmap() == b.get_bitmap() && a.outer_top_left() == b.outer_top_left() &&
           a.outer_bottom_right() == b.outer_bottom_right();
}

class GpsControls : public ::testing::Test {
protected:
    GpsControls()
        : screen_(vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320",
                  "settings/dialogs.skin"),
          host_(nullptr, screen_.skin(), u"GPSSettings"),
          state_(&group_, host_, u"GPSState", vestro::ControlMode::BY_ID),
          sky_(&group_, host_, u"SkyView", vestro::ControlMode::BY_ID)
    {}

    vestro::Picture skin_picture(const vestro::Control& control, const char16_t* property) const
    {
        return control.get_picture(property, vestro::Picture());
    }

    test_support::SchedulerSandbox sandbox_;
    os::Application application_{0};
    DialogScreen screen_;
    vestro::Form host_;
    gps::ControlGroup group_;
    ControlGPSState state_;
    ControlSkyView sky_;
    SkyDriver driver_;
};

TEST_F(GpsControls, EachStateShowsItsPicture)
{
    struct Case {
        GpsState state;
        bool dgps;
        const char16_t* property;
    };
    const Case cases[] = {
        {GpsState::UNKNOWN, false, u"UNKNOWN"},   {GpsState::NO_GPS, false, u"NO_GPS"},
        {GpsState::NO_DATA, false, u"NO_DATA"},   {GpsState::NO_POSITION, true, u"NO_POSITION"},
        {GpsState::POSITION, false, u"POSITION"}, {GpsState::POSITION, true, u"DGPS"},
    };
    for (const Case& c : cases) {
        driver_.state = c.state;
        driver_.dgps = c.dgps;
        group_.on_gps_change(driver_, GpsState::UNKNOWN);
        const vestro::Picture expected = skin_picture(state_, c.property);
        ASSERT_NE(expected.get_bitmap(), nullptr) << "the shipped skin sets " << c.dgps;
        ASSERT_NE(state_.current_picture(), nullptr);
        EXPECT_TRUE(same_picture(*state_.current_picture(), expected))
            << static_cast<int>(c.state) << " dgps " << c.dgps;
    }
}

// A receiver read by its driver shows the picture of what it gives: a position, whatever
// sentences bring it (RMC alone too), the picture of no position while it reports none, and
// the picture of no data while nothing it sends is a fix.
TEST_F(GpsControls, AReceiverShowsThePictureOfWhatItGives)
{
    const struct {
        const char* log; // null: the stream below
        const char16_t* property;
    } cases[] = {
        {"haicom-305N.log", u"POSITION"},
        {"rmc-only.log", u"POSITION"},
        {"garmin-no-gga.log", u"POSITION"},
        {"rmc-even-gga-odd.log", u"POSITION"},
        {"gga-missing-epochs.log", u"POSITION"},
        {"holux-gm-210.log", u"NO_POSITION"},
        {nullptr, u"NO_DATA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log ? c.log : "no fix report");
        gps::DriverNMEA driver(&group_);
        const std::string stream = c.log ? nmea_test::read_file(nmea_test::log_path(c.log))
                                         : nmea_test::sentence("GPGSV,1,1,01,05,10,20,30") +
                                               nmea_test::sentence("GPTXT,01,01,02,ANTENNA OK");
        driver.process_bytes(stream.data(), stream.size());
        ASSERT_NE(state_.current_picture(), nullptr);
        EXPECT_TRUE(same_picture(*state_.current_picture(), skin_picture(state_, c.property)))
            << "state " << state_.state();
        group_.on_gps_change(driver_, GpsState::UNKNOWN);
    }
}

TEST_F(GpsControls, NoDriverIsUnknownAndAStateOutsideTheListDrawsNothing)
{
    driver_.state = GpsState::POSITION;
    driver_.dgps = true;
    state_.show_driver(&driver_);
    state_.show_driver(nullptr);
    EXPECT_EQ(state_.state(), 0);
    EXPECT_FALSE(state_.is_dgps());
    EXPECT_TRUE(same_picture(*state_.current_picture(), skin_picture(state_, u"UNKNOWN")));

    driver_.state = static_cast<GpsState>(7);
    state_.show_driver(&driver_);
    EXPECT_EQ(state_.current_picture(), nullptr);
    EXPECT_FALSE(state_.want_focus());
    EXPECT_FALSE(sky_.want_focus());
}

TEST_F(GpsControls, SatellitePictureByUseAndSignal)
{
    struct Case {
        int snr;
        bool used;
        int picture;
    };
    const Case cases[] = {{45, false, 4}, {120, false, 9}, {99, false, 9}, {9, false, 0},
                          {-1, false, 0}, {-35, false, 0}, {0, true, 9},   {30, true, 9}};
    for (const Case& c : cases) {
        gps::SatelliteInfo satellite;
        satellite.snr = c.snr;
        satellite.used = c.used;
        EXPECT_EQ(ControlSkyView::picture_index(satellite), c.picture)
            << c.snr << " used " << c.used;
    }
}

TEST_F(GpsControls, SatellitePlaceOnThePlot)
{
    struct Case {
        int elevation;
        int azimuth;
        vestro::Point offset;
    };
    // 0.4 x 128 = 51.2 on the horizon; azimuth 0 to the right, 90 below, cut toward zero.
    const Case cases[] = {{90, 0, {0, 0}},    {90, 217, {0, 0}},   {0, 0, {51, 0}},
                          {0, 90, {0, 51}},   {0, 180, {-51, 0}},  {0, 270, {0, -51}},
                          {60, 45, {18, 18}}, {30, 135, {-31, 31}}};
    for (const Case& c : cases) {
        gps::SatelliteInfo satellite;
        satellite.elevation = c.elevation;
        satellite.azimuth = c.azimuth;
        EXPECT_EQ(ControlSkyView::offset_from_centre(satellite, 128), c.offset)
            << c.elevation << "/" << c.azimuth;
    }
}

TEST_F(GpsControls, ThePlotCopiesTheSatellitesAndEmptiesWithoutADriver)
{
    driver_.satellites.resize(33);
    driver_.satellites[5] = {45, 90, 38, true};
    group_.on_gps_change(driver_, GpsState::UNKNOWN);
    ASSERT_EQ(sky_.satellites().size(), 33u);
    EXPECT_EQ(sky_.satellites()[5].azimuth, 90);
    EXPECT_EQ(sky_.satellites()[0].snr, -1) << "unfilled entries are kept";

    driver_.satellites.clear();
    EXPECT_EQ(sky_.satellites().size(), 33u) << "a copy, not a view of the driver's list";
    sky_.show_driver(nullptr);
    EXPECT_TRUE(sky_.satellites().empty());
}

TEST_F(GpsControls, OnlyDescribedSatellitesAreDrawn)
{
    screen_.show(host_);
    sky_.show_driver(nullptr);
    vestro::FormImpl::pump_messages();
    const platform::Surface empty = screen_.shot(host_);

    // Entries no GSV sentence described, one of them listed as used by the GSA: all of them at
    // elevation 0 and azimuth 0 would stand on the horizon at north.
    driver_.satellites.resize(12);
    driver_.satellites[7].used = true;
    sky_.show_driver(&driver_);
    vestro::FormImpl::pump_messages();
    EXPECT_EQ(count_differing_pixels(empty, screen_.shot(host_)), 0);

    driver_.satellites[3] = {0, 0, 45, false};
    sky_.show_driver(&driver_);
    vestro::FormImpl::pump_messages();
    EXPECT_GT(count_differing_pixels(empty, screen_.shot(host_)), 0)
        << "a described satellite is drawn where it was said to be";
}

} // namespace

struct LookCase {
    const char* device;
    const char* golden;
};

class GpsControlsLook : public ::testing::TestWithParam<LookCase> {};

// A DGPS fix, and satellites on the centre, below the centre and beyond the strongest signal,
// beside an entry no GSV sentence filled (not drawn).
TEST_P(GpsControlsLook, StateAndSkyOnTheSettingsForm)
{
    const LookCase& c = GetParam();
    if (!app_test::runs_as(c.device))
        GTEST_SKIP() << "another edition";
    test_support::SchedulerSandbox sandbox;
    os::Application application(0);
    DialogScreen screen(c.device, "settings/dialogs.skin");
    vestro::Form host(nullptr, screen.skin(), u"GPSSettings");
    gps::ControlGroup group;
    ControlGPSState state(&group, host, u"GPSState", vestro::ControlMode::BY_ID);
    ControlSkyView sky(&group, host, u"SkyView", vestro::ControlMode::BY_ID);
    SkyDriver driver;
    driver.state = GpsState::POSITION;
    driver.dgps = true;
    driver.satellites = {{0, 0, -1, false},
                         {90, 0, 30, true},
                         {0, 90, 45, false},
                         {20, 200, 120, false},
                         {45, 300, 12, false}};
    group.on_gps_change(driver, GpsState::NO_POSITION);
    screen.show(host);
    expect_matches_golden(screen.shot(host), c.golden);
}

INSTANTIATE_TEST_SUITE_P(Screens, GpsControlsLook,
                         ::testing::Values(LookCase{"pocketpc:240x320", "gps_controls_240x320.png"},
                                           LookCase{"smartphone:176x220",
                                                    "gps_controls_176x220.png"}));
