// The indicator row on the shipped main skin and on a skin without its
// pictures: which indicator each hint lights and with which picture, how long
// it stays lit on the replaced clock, the two events that share one indicator,
// the panel that never takes the focus and the panel destroyed while lit.

#include <gtest/gtest.h>

#include <memory>

#include "app/document/hint.h"
#include "app/indicators/panel_indicator.h"
#include "base/os/application.h"
#include "platform/device/clock.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/base/support/scheduler_sandbox.h"
#include "tests/ui/support/form_fixture.h"
#include "tests/ui/support/golden.h"
#include "ui/form/form.h"

namespace {

using test_support::pump_messages;

// One row of the hint table: the hint value, the id of the control in the row template that it
// lights, and the skin property whose picture that control should show.
struct Lit {
    int hint;
    const char16_t* indicator;
    const char16_t* property;
};

// Speed and lift each appear under two hints with different properties, so two events share one
// indicator and only the picture tells them apart.
constexpr Lit lit_by_hint[] = {
    {Hint::pass, u"picPushpin", u"Pushpin"},   {Hint::stop, u"picBreak", u"Break"},
    {Hint::speed_up, u"picSpeed", u"SpeedUp"}, {Hint::slow_down, u"picSpeed", u"SlowDown"},
    {Hint::climb, u"picLift", u"Lift"},        {Hint::descent, u"picLift", u"Slope"},
    {Hint::fix, u"picPoint", u"Point"},
};

// Compares the bitmap pointer and both outer corners, so two regions cut from one bitmap count as
// different pictures.
bool same_picture(const vestro::Picture& a, const vestro::Picture& b)
{
    return a.get_bitmap() == b.get_bitmap() && a.outer_top_left() == b.outer_top_left() &&
           a.outer_bottom_right() == b.outer_bottom_right();
}

// A null bitmap is how these tests recognise an indicator that shows nothing, both before lighting
// and after its expiry.
bool shows_nothing(const ControlIndicator& indicator)
{
    return indicator.picture().get_bitmap() == nullptr;
}

// The main form's section of the shipped skin holding the panel, on the
// replaced clock.
class Indicators : public ::testing::Test {
protected:
    // Members are built in declaration order, so the sandbox, the fake clock and the application
    // exist before the screen. The panel is built last because it is constructed on the host form.
    Indicators()
        : screen_(vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320",
                  "default/default.skin"),
          host_(nullptr, screen_.skin(), u"FormMain"),
          panel_(std::make_unique<PanelIndicator>(host_, u"panelIndicator",
                                                  vestro::ControlMode::BY_ID))
    {}

    ControlIndicator& indicator(const std::u16string& id)
    {
        // Looks the id up among the controls of the panel's template container, so it must name an
        // indicator in that template.
        return static_cast<ControlIndicator&>(*panel_->get_container()->find_control(id));
    }
    std::vector<ControlIndicator*> all()
    {
        // The fixed order pushpin, stop, speed, lift, point is relied on by the test that records
        // idle pictures by index.
        return {&panel_->pushpin(), &panel_->stop(), &panel_->speed(), &panel_->lift(),
                &panel_->point()};
    }
    // Moves the fake time on and runs the timers that became due.
    void advance(std::uint64_t ms)
    {
        // Moving the clock alone fires nothing; the pump is what runs the timers that are now due.
        clock_.advance(ms);
        pump_messages();
    }

    test_support::SchedulerSandbox sandbox_;
    // The fake time starts at 5000 ms.
    platform::FakeClock clock_{5000};
    os::Application application_{0};
    DialogScreen screen_;
    vestro::Form host_;
    std::unique_ptr<PanelIndicator> panel_;
};

TEST_F(Indicators, EachHintLightsItsIndicatorWithItsPicture)
{
    for (const Lit& lit : lit_by_hint) {
        const vestro::Picture expected = panel_->get_picture(lit.property, vestro::Picture());
        ASSERT_NE(expected.get_bitmap(), nullptr) << "the shipped skin sets every picture";
        // The duration is in seconds, so 5.0 expires after advance(5000) below. Each row waits out
        // its expiry, so the next row starts with every indicator unlit.
        panel_->flash_indicator(lit.hint, 5.0);
        ControlIndicator& shown = indicator(lit.indicator);
        EXPECT_TRUE(same_picture(shown.picture(), expected)) << lit.hint;
        EXPECT_TRUE(shown.is_lit()) << lit.hint;
        for (ControlIndicator* other : all()) {
            if (other != &shown) {
                EXPECT_FALSE(other->is_lit()) << lit.hint;
            }
        }
        advance(5000);
        EXPECT_TRUE(shows_nothing(shown)) << lit.hint;
    }
}

TEST_F(Indicators, HintsWithoutAnIndicatorChangeNothing)
{
    std::vector<vestro::Picture> idle;
    for (ControlIndicator* indicator : all())
        idle.push_back(indicator->picture());
    for (const int hint :
         {0, Hint::no_position, Hint::position, Hint::track_changed, 11, -1, 1000}) {
        panel_->flash_indicator(hint, 5.0);
        for (std::size_t i = 0; i < idle.size(); ++i) {
            EXPECT_FALSE(all()[i]->is_lit()) << hint;
            // all() is rebuilt on each check, and its order matches the order in which idle was
            // filled.
            EXPECT_TRUE(same_picture(all()[i]->picture(), idle[i])) << hint;
        }
    }
}

TEST_F(Indicators, TheLatestOfTwoEventsOnOneIndicatorDecidesPictureAndTime)
{
    // Worked timing: speed_up at 5000 ms and slow_down at 7000 ms. At 10000 ms the speed indicator
    // still shows slow_down, at 11999 ms it is still lit, and at 12000 ms it clears. The second
    // event restarts the five seconds.
    const vestro::Picture slow_down = panel_->picture(Hint::slow_down);
    panel_->flash_indicator(Hint::speed_up, 5.0);
    advance(2000);
    panel_->flash_indicator(Hint::slow_down, 5.0);
    EXPECT_TRUE(same_picture(panel_->speed().picture(), slow_down));
    advance(3000); // five seconds after the first event
    EXPECT_TRUE(same_picture(panel_->speed().picture(), slow_down));
    advance(1999);
    EXPECT_TRUE(panel_->speed().is_lit());
    advance(1);
    EXPECT_TRUE(shows_nothing(panel_->speed()));
}

TEST_F(Indicators, AFixEverySecondLightsThePointForATenthOfASecondEachTime)
{
    for (int fix = 0; fix < 3; ++fix) {
        // 0.1 seconds is 100 ms: lit after 99, cleared at 100, and the further 900 make each fix
        // land one second after the last.
        panel_->flash_indicator(Hint::fix, 0.1);
        EXPECT_FALSE(shows_nothing(panel_->point())) << fix;
        advance(99);
        EXPECT_TRUE(panel_->point().is_lit()) << fix;
        advance(1);
        EXPECT_TRUE(shows_nothing(panel_->point())) << fix;
        advance(900);
    }
}

TEST_F(Indicators, ThePanelNeverTakesTheFocus)
{
    EXPECT_FALSE(panel_->want_focus());
    for (ControlIndicator* indicator : all())
        EXPECT_FALSE(indicator->want_focus());
}

TEST_F(Indicators, APanelDestroyedWhileLitGetsNoExpiryAfterwards)
{
    panel_->flash_indicator(Hint::stop, 5.0);
    panel_->flash_indicator(Hint::fix, 0.1);
    // Both timers, 5000 ms and 100 ms, are still pending when the panel is destroyed. The 10000 ms
    // advance passes both, so the test passes only if their expiry does not touch the freed
    // indicators.
    panel_.reset();
    advance(10000);
    SUCCEED() << "no expiry reached the destroyed indicators";
}

TEST_F(Indicators, ANewSkinReadsThePicturesAgainAndLitIndicatorsKeepWhatTheyShow)
{
    panel_->flash_indicator(Hint::pass, 5.0);
    const vestro::Picture before = panel_->pushpin().picture();
    // Rereads the pictures from the skin while pushpin is lit; the lit indicator must keep its
    // current picture.
    panel_->load_properties();
    EXPECT_TRUE(same_picture(panel_->pushpin().picture(), before));
    EXPECT_NE(panel_->picture(Hint::pass).get_bitmap(), nullptr);
    EXPECT_TRUE(panel_->pushpin().is_lit());
}

// A template of five pictures and a panel that sets none of the seven.
const std::string bare_skin = R"(skin "Marvento_test"
resolution 240 320
form Host
  point Size 240 100
  control panelIndicator
    string FormTemplate "Row"
    point Position 0 0
    point Size 120 20
form Row
  point Size 120 20
  control picPushpin
    point Size 20 20
  control picBreak
    point Size 20 20
  control picSpeed
    point Size 20 20
  control picLift
    point Size 20 20
  control picPoint
    point Size 20 20
)";

TEST(IndicatorsWithoutPictures, AMissingPictureShowsNothingAndItsExpiryChangesNothing)
{
    test_support::SchedulerSandbox sandbox;
    platform::FakeClock clock(5000);
    os::Application application(0);
    // The skin text comes from bare_skin above, whose template defines the five picture controls
    // but whose panel sets none of the seven picture properties.
    SkinHolder skin(bare_skin, vestro::Size{240, 320}, vestro::Size{240, 268});
    vestro::Form host(nullptr, skin.properties(), u"Host");
    PanelIndicator panel(host, u"panelIndicator", vestro::ControlMode::BY_ID);
    for (const Lit& lit : lit_by_hint) {
        // Without the property, the panel's picture for each hint has a null bitmap, yet flashing
        // it must still be harmless.
        EXPECT_EQ(panel.picture(lit.hint).get_bitmap(), nullptr);
        panel.flash_indicator(lit.hint, 5.0);
    }
    // Speed was flashed twice in the loop and still shows nothing, and its expiry after 5000 ms
    // leaves it unlit.
    EXPECT_TRUE(shows_nothing(panel.speed()));
    clock.advance(5000);
    pump_messages();
    EXPECT_TRUE(shows_nothing(panel.speed()));
    EXPECT_FALSE(panel.speed().is_lit());
}

} // namespace

struct LookCase {
    const char* device;
    const char* golden;
};

// Each parameter pairs a device screen with the golden image its shot must match.
class IndicatorLook : public ::testing::TestWithParam<LookCase> {};

// Every indicator lit, on the main form's background.
TEST_P(IndicatorLook, LitIndicatorsShowTheirEventsPictures)
{
    const LookCase& c = GetParam();
    // A case whose device is not the edition being run is skipped rather than failed.
    if (!app_test::runs_as(c.device))
        GTEST_SKIP() << "another edition";
    test_support::SchedulerSandbox sandbox;
    platform::FakeClock clock(5000);
    os::Application application(0);
    DialogScreen screen(c.device, "default/default.skin");
    vestro::Form host(nullptr, screen.skin(), u"FormMain");
    PanelIndicator panel(host, u"panelIndicator", vestro::ControlMode::BY_ID);
    // Picks one hint per indicator, with slow_down for speed and climb for lift, so all five are
    // lit at once in the shot.
    for (const int hint : {Hint::pass, Hint::stop, Hint::slow_down, Hint::climb, Hint::fix})
        panel.flash_indicator(hint, 5.0);
    screen.show(host);
    expect_matches_golden(screen.shot(host), c.golden);
}

// Covers two pocketpc resolutions and one smartphone resolution, each with its own golden file.
INSTANTIATE_TEST_SUITE_P(Screens, IndicatorLook,
                         ::testing::Values(LookCase{"pocketpc:240x320", "indicators_240x320.png"},
                                           LookCase{"pocketpc:480x640", "indicators_480x640.png"},
                                           LookCase{"smartphone:176x220",
                                                    "indicators_176x220.png"}));
