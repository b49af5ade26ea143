// The statistics form on the shipped main skin: the figures of a known track in its rows, the
// "-" of rows without points, what activating a row leaves behind for the caller, the closing
// of the form by a row, by Enter, by "Close" and by its soft key, and the screenshot of the
// edition this process runs as against its golden picture.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/forms/form_statistics.h"
#include "app/statistics/track_statistics.h"
#include "base/fundo/text.h"
#include "base/os/application.h"
#include "gps/geo/geodesy.h"
#include "platform/text/utf8.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/app/support/modal_pilot.h"
#include "tests/support/utc_time.h"
#include "tests/ui/support/golden.h"

namespace {

// 2009-01-05 10:00:00 UTC plus the seconds given, on a straight line north from 46 N 7 E at
// `speed`, climbing `climb` metres a second from 1000 m.
gps::Point step(double seconds, double speed, double climb)
{
    // The point lies speed × seconds metres north. At 120 s and 2 m/s that is 240 m north, at 1000
    // + 0.5 × 120 = 1060 m.
    gps::Point point;
    point.latitude = 46.0 + speed * seconds / gps::metres_per_degree_latitude;
    point.longitude = 7.0;
    point.altitude = 1000.0 + climb * seconds;
    // Converting through the signed type lets a negative seconds value give a time before the base
    // time in the unsigned sum.
    point.time = DateTime::from_ticks(test_support::utc(2009, 1, 5, 10).ticks() +
                                      static_cast<std::uint64_t>(static_cast<std::int64_t>(
                                          seconds * DateTime::ticks_per_second)));
    point.speed = speed;
    point.satellites = 7;
    point.hdop = 1.0;
    return point;
}

// A figure as text within one unit of its last digit of the expected one.
::testing::AssertionResult near_figure(const std::u16string& shown, double expected)
{
    const std::string text = platform::utf16_to_utf8(shown);
    const std::size_t dot = text.find('.');
    // The tolerance is one unit of the shown text's last digit. "28.8" allows 0.1 and "742" allows
    // 1; the 1e-9 absorbs floating rounding.
    const double unit = dot == std::string::npos
                            ? 1.0
                            : std::pow(10.0, -(static_cast<double>(text.size() - dot - 1)));
    const double value = std::stod(text);
    if (std::fabs(value - expected) <= unit + 1e-9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text << " is not " << expected;
}

class StatisticsForm : public ::testing::Test {
protected:
    StatisticsForm()
        : screen_(vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320",
                  "default/default.skin")
    {}

    // The row of the given name.
    static const StatisticsRow& row(FormStatistics& form, const std::u16string& name)
    {
        // Searches the rows by name. A missing name records a failure and returns a static empty
        // row, so the caller's checks fail instead of crashing.
        for (const StatisticsRow& r : form.values().rows())
            if (r.name == name)
                return r;
        ADD_FAILURE() << platform::utf16_to_utf8(name) << " missing";
        static const StatisticsRow none;
        return none;
    }
    static int row_index(FormStatistics& form, const std::u16string& name)
    {
        // Returns -1 when no row has the name.
        const auto& rows = form.values().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // Declared before screen_, so it is constructed first and destroyed last.
    os::Application application_{0};
    DialogScreen screen_;
};

// Two minutes up a lift at 2 m/s climbing 0.5 m/s, then a minute down at 8 m/s losing 2 m/s.
TrackStatistics lift_and_run()
{
    TrackStatistics statistics;
    std::int32_t index = 0;
    for (int s = 0; s <= 120; ++s)
        statistics.add_point(step(s, 2.0, 0.5), index++);
    const gps::Point top = step(120, 2.0, 0.5);
    for (int s = 1; s <= 60; ++s) {
        // step fills the fields not overwritten below, such as longitude, satellites and hdop.
        gps::Point p = step(120 - 4 * s, 2.0, 0.5);
        // The track goes 8 m south and 2 m down each second from the top. After 60 s it is 480 m
        // south at 1060 − 120 = 940 m.
        p.latitude = top.latitude - 8.0 * s / gps::metres_per_degree_latitude;
        p.altitude = top.altitude - 2.0 * s;
        // Time continues one second per point from the top, so the track spans 120 + 60 = 180 s.
        p.time = DateTime::from_ticks(top.time.ticks() +
                                      static_cast<std::uint64_t>(s) * DateTime::ticks_per_second);
        p.speed = 8.0;
        statistics.add_point(p, index++);
    }
    return statistics;
}

TEST_F(StatisticsForm, AKnownTrackShowsItsFigures)
{
    const TrackStatistics statistics = lift_and_run();
    // Both counts must be positive, so the track really splits into lift and slope before the rows
    // are checked.
    ASSERT_GT(statistics.lift_points, 0);
    ASSERT_GT(statistics.slope_points, 0);
    FormStatistics form(nullptr, screen_.skin(), statistics);
    screen_.show(form);

    ASSERT_EQ(form.values().rows().size(), 28u);
    // Group rows carry their unit as their value.
    EXPECT_EQ(row(form, u"Speed").value, u"km/h");
    EXPECT_EQ(row(form, u"Speed").is_group, 1);
    EXPECT_EQ(row(form, u"Altitude").value, u"m");
    EXPECT_EQ(row(form, u"Distance").value, u"");
    // The fastest points run at 8 m/s, which is 8 × 3.6 = 28.8 km/h.
    EXPECT_TRUE(near_figure(row(form, u"Max_speed").value, 28.8));
    EXPECT_TRUE(near_figure(row(form, u"Average_speed").value,
                            3.6 * statistics.speed_sum / statistics.points));
    EXPECT_TRUE(near_figure(row(form, u"Max_lift_speed").value, 3.6 * statistics.lift_max_speed));
    EXPECT_TRUE(near_figure(row(form, u"Max_slope_speed").value, 28.8));
    EXPECT_TRUE(near_figure(row(form, u"Max_altitude").value, 1060.0));
    EXPECT_TRUE(near_figure(row(form, u"Min_altitude").value, 940.0));
    EXPECT_TRUE(near_figure(row(form, u"Total_lift").value, statistics.climb));
    EXPECT_NEAR(statistics.climb, 60.0, 1.0);
    // The descent is 2 m × 60 s = 120 m.
    EXPECT_TRUE(near_figure(row(form, u"Total_slope").value, 120.0));
    // 240 m up plus 480 m down, in three dimensions.
    const std::u16string distance = row(form, u"Total_distance").value;
    EXPECT_NE(distance.find(u" m"), std::u16string::npos) << platform::utf16_to_utf8(distance);
    EXPECT_TRUE(near_figure(distance.substr(0, distance.find(u' ')), statistics.total_distance));
    // √(240² + 60²) ≈ 247.4 plus √(480² + 120²) ≈ 494.8 gives about 742.2.
    EXPECT_NEAR(statistics.total_distance, 742.0, 1.0);
    EXPECT_EQ(row(form, u"Total_time").value, u"3:00 min");
    // A 0.5 m rise over 2 m of path is asin(1/4), 14.5 degrees; 2 m over 8 m the same.
    for (const char16_t* angle : {u"Max_lift_angle", u"Max_slope_angle"}) {
        const std::u16string shown = row(form, angle).value;
        // Angle values end in the degree sign, which is stripped before the figure is compared.
        EXPECT_EQ(shown.back(), u'\u00B0');
        EXPECT_TRUE(near_figure(shown.substr(0, shown.size() - 1), 14.48));
    }
    EXPECT_EQ(form.values().selected_row(), 0);
}

TEST_F(StatisticsForm, EmptyRecordShowsDashesAndZeroAverages)
{
    const TrackStatistics empty;
    for (double average :
         {empty.speed_average(), empty.lift_speed_average(), empty.slope_speed_average(),
          empty.lift_angle_average(), empty.slope_angle_average()})
        EXPECT_EQ(average, 0.0);
    FormStatistics form(nullptr, screen_.skin(), empty);
    // With no points, every non-group row shows "-".
    for (const StatisticsRow& r : form.values().rows())
        if (!r.is_group) {
            EXPECT_EQ(r.value, u"-") << platform::utf16_to_utf8(r.name);
        }

    TrackStatistics flat;
    for (int s = 0; s <= 30; ++s)
        flat.add_point(step(s, 2.0, 0.0), s);
    // Zeroing these counters leaves a record that has points but no lift or slope.
    flat.lift_points = 0;
    flat.slope_points = 0;
    flat.lift_speed_points = 0;
    flat.slope_speed_points = 0;
    FormStatistics flat_form(nullptr, screen_.skin(), flat);
    for (const StatisticsRow& r : flat_form.values().rows()) {
        const std::u16string lower = fundo::to_lower(r.name);
        const bool lift_or_slope = lower.find(u"lift") != std::u16string::npos ||
                                   lower.find(u"slope") != std::u16string::npos;
        if (!r.is_group) {
            // Lift and slope rows must show "-", and every other row must show a figure.
            EXPECT_EQ(r.value == u"-", lift_or_slope) << platform::utf16_to_utf8(r.name);
        }
    }
}

// What activating each kind of row leaves behind, and that it closes the form.
TEST_F(StatisticsForm, ActivatingARowClosesWithChartModeAndPoint)
{
    const TrackStatistics statistics = lift_and_run();
    struct Case {
        const char16_t* name;
        std::int32_t chart_mode;
        std::int32_t point_index;
    };
    // Altitude, angle and lift rows choose chart mode 1, and speed rows choose 0. Distance and
    // time rows and the "Angles" group choose -1. Only the extreme rows give a point index.
    const Case cases[] = {
        {u"Max_altitude", 1, statistics.max_altitude_index},
        {u"Min_altitude", 1, statistics.min_altitude_index},
        {u"Max_speed", 0, statistics.max_speed_index},
        {u"Max_slope_angle", 1, statistics.max_slope_angle_index},
        {u"Average_speed", 0, -1},
        {u"Speed", 0, -1},
        {u"Total_lift_distance", 1, -1},
        {u"Distance", -1, -1},
        {u"Moving_time", -1, -1},
        {u"Angles", -1, -1},
    };
    // The highest point is index 120, the top of the lift.
    EXPECT_EQ(statistics.max_altitude_index, 120);
    for (const Case& c : cases) {
        // A fresh form for each case keeps the previous choice from lingering.
        FormStatistics form(nullptr, screen_.skin(), statistics);
        screen_.show(form);
        form.values().select(row_index(form, c.name));
        EXPECT_TRUE(form.values().on_key_down(vestro::KeyCode::enter));
        // Pumping lets the close that the activation started take effect.
        vestro::FormImpl::pump_messages();
        EXPECT_EQ(form.values().chart_mode(), c.chart_mode) << platform::utf16_to_utf8(c.name);
        EXPECT_EQ(form.values().point_index(), c.point_index) << platform::utf16_to_utf8(c.name);
    }
}

TEST_F(StatisticsForm, ModalLoopEndsOnARowAndOnClose)
{
    const TrackStatistics statistics = lift_and_run();
    {
        FormStatistics form(nullptr, screen_.skin(), statistics);
        form.values().select(row_index(form, u"Max_altitude"));
        // The row is activated before the loop starts; do_modal must still end and keep the point
        // index.
        form.values().activate_row();
        form.do_modal();
        EXPECT_EQ(form.values().point_index(), statistics.max_altitude_index);
    }
    {
        FormStatistics form(nullptr, screen_.skin(), statistics);
        // An unknown id is ignored. "Close" ends the form without choosing a chart mode or a
        // point.
        form.on_menu_item_click_broadcast(u"Other");
        form.on_menu_item_click_broadcast(u"Close");
        form.do_modal();
        EXPECT_EQ(form.values().chart_mode(), -1) << "Close alone chooses nothing";
        EXPECT_EQ(form.values().point_index(), -1);
    }
}

// The one soft key of the form is its "Close": the left key on the Smartphone, the left button
// of the Pocket PC bar.
TEST_F(StatisticsForm, TheCloseSoftKeyClosesTheFormChoosingNothing)
{
    const TrackStatistics statistics = lift_and_run();
    FormStatistics form(nullptr, screen_.skin(), statistics);
    EXPECT_EQ(form.close_key().caption(), u"Close");
    bool closed = false;
    LoopSteps steps(form, [&] {
        // true presses the left soft key, and visibility is sampled while the loop runs.
        app_test::press_soft_key(screen_.display(), true);
        closed = !platform::is_window_visible(form.window());
    });
    form.do_modal();
    EXPECT_TRUE(closed);
    EXPECT_EQ(form.values().chart_mode(), -1);
    EXPECT_EQ(form.values().point_index(), -1);
}

TEST_F(StatisticsForm, MatchesItsGolden)
{
    const TrackStatistics statistics = lift_and_run();
    FormStatistics form(nullptr, screen_.skin(), statistics);
    screen_.show(form);
    const std::string edition = vestro::FormImpl::is_smartphone() ? "smartphone" : "pocketpc";
    expect_matches_golden(screen_.display().shown(), "form_statistics_" + edition + ".png");
}

TEST_F(StatisticsForm, NoCurrentRowActivatesNothing)
{
    const TrackStatistics statistics = lift_and_run();
    FormStatistics form(nullptr, screen_.skin(), statistics);
    // select(-1) leaves no current row, so activating must choose nothing.
    form.values().select(-1);
    form.values().activate_row();
    EXPECT_EQ(form.values().chart_mode(), -1);
    EXPECT_EQ(form.values().point_index(), -1);
}

} // namespace
