// The track view on the shipped main skin: its opening view, level colours and legend, the
// points list and the selection commands, the point read-out, zoom and pan, the statistics over
// the mark segments with their progress and cancel, and today's track kept across a day
// change while the view shows it. The screenshots of both colourings are compared with golden
// pictures of the edition this process runs as.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/form_statistics.h"
#include "app/forms/form_view.h"
#include "app/statistics/track_statistics.h"
#include "app/units/unit_system.h"
#include "gps/geo/geodesy.h"
#include "platform/font/font_engine.h"
#include "platform/text/utf8.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/app/support/zoom_walk.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/utc_time.h"
#include "tests/ui/support/golden.h"
#include "ui/form/form_impl.h"

namespace {

constexpr double centre_latitude = 46.0;
constexpr double centre_longitude = 7.0;

DateTime base_time(double seconds)
{
    DateTime::Calendar calendar;
    calendar.year = 2009;
    calendar.month = 1;
    calendar.day = 5;
    calendar.hour = 10;
    return DateTime::from_ticks(
        DateTime::from_calendar(calendar).ticks() +
        static_cast<std::uint64_t>(seconds * static_cast<double>(DateTime::ticks_per_second)));
}

// Point i of a loop of 300 m radius, one a second: the speed climbs from 1 to 11 m/s over every
// hundred points and the altitude swings 100 m around 1500 m.
gps::Point loop_point(int i)
{
    const double angle = i * 2.0 * M_PI / 400.0;
    gps::Point point;
    point.latitude = centre_latitude + 300.0 * std::sin(angle) / gps::metres_per_degree_latitude;
    point.longitude = centre_longitude + 300.0 * std::cos(angle) /
                                             (gps::metres_per_degree_longitude *
                                              std::cos(centre_latitude * gps::radians_per_degree));
    point.altitude = 1500.0 + 100.0 * std::sin(angle * 3.0);
    point.speed = 1.0 + 10.0 * (i % 100) / 100.0;
    point.time = base_time(i);
    point.satellites = 7;
    point.hdop = 1.0;
    return point;
}

struct MarkAt {
    std::int32_t index;
    std::int32_t kind;
    bool checked;
    const char16_t* name = u"";
};

class FormViewTest : public ::testing::Test {
protected:
    FormViewTest()
        : sandbox_(vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320")
    {
        platform::use_fixed_metric_fonts(true);
    }
    ~FormViewTest() override
    {
        view_.reset();
        track_.reset();
        platform::use_fixed_metric_fonts(false);
    }

    // A stored track of `count` loop points with the marks given, dated at its first point's
    // local time.
    StoredTrack& make_track(int count, const std::vector<MarkAt>& marks)
    {
        std::vector<gps::Point> points;
        for (int i = 0; i < count; ++i)
            points.push_back(loop_point(i));
        return make_track_of(points, marks);
    }
    StoredTrack& make_track_of(const std::vector<gps::Point>& points,
                               const std::vector<MarkAt>& marks)
    {
        const auto base =
            sandbox_.folders().app() / ("view" + std::to_string(++tracks_made_)) / "track";
        std::filesystem::create_directories(base.parent_path());
        track_ = std::make_unique<StoredTrack>(base.u16string());
        for (const gps::Point& point : points)
            track_->track.append(point, false);
        track_->date = to_local_time((points.empty() ? loop_point(0) : points.front()).time);
        for (const MarkAt& m : marks)
            track_->marks.emplace_back(m.name, m.index, m.kind, 0.0, m.checked);
        return *track_;
    }

    FormView& open_view(StoredTrack* track)
    {
        view_ = std::make_unique<FormView>(nullptr, document().main_skin, track);
        view_->set_active(true);
        sandbox_.pump();
        return *view_;
    }

    Document& document() { return sandbox_.document(); }

    // The view's Statistics, and the action key on the row `name` from inside their loop.
    void choose_statistics_row(FormView& view, const std::u16string& name)
    {
        std::vector<std::string> log;
        RecordingControl trigger(view, u"", log, vestro::ControlMode::NO_SKIN);
        trigger.set_want_focus(false);
        trigger.on_timer_do = [&] {
            trigger.stop_timer();
            auto* statistics = dynamic_cast<FormStatistics*>(vestro::Form::current_form());
            ASSERT_NE(statistics, nullptr);
            ListValues& values = statistics->values();
            for (std::size_t i = 0; i < values.rows().size(); ++i)
                if (values.rows()[i].name == name)
                    values.select(static_cast<int>(i));
            values.activate_row();
        };
        trigger.start_timer(0.001);
        sandbox_.clock().advance(10);
        view.on_menu_item_click_broadcast(u"Statistics");
        sandbox_.pump();
    }

    app_test::MainFormSandbox sandbox_;
    std::unique_ptr<StoredTrack> track_;
    std::unique_ptr<FormView> view_;
    int tracks_made_ = 0;
};

// A view that runs a step of the test at every tick of its progress timer.
class ProbedView : public FormView {
public:
    using FormView::FormView;

    void on_timer(std::uint32_t timer_id) override
    {
        FormView::on_timer(timer_id);
        ++ticks;
        if (tick)
            tick();
    }

    std::function<void()> tick;
    int ticks = 0;
};

// The fake clock moves on by a millisecond at every look at the message queue, so the timers
// of a computation that pumps the messages after every point come due after a fixed number
// of points, whatever the machine's speed.
class TickingClock {
public:
    explicit TickingClock(platform::FakeClock& clock)
    {
        platform::set_input_poll([&clock] { clock.advance(1); }, 1);
    }
    ~TickingClock() { platform::set_input_poll({}, 1); }
    TickingClock(const TickingClock&) = delete;
    TickingClock& operator=(const TickingClock&) = delete;
};

std::u16string same_key(const std::u16string& key)
{
    return key;
}

vestro::KeyCode digit(int d)
{
    return static_cast<vestro::KeyCode>(static_cast<int>(vestro::KeyCode::digit_0) + d);
}

std::vector<std::u16string> item_ids(const vestro::MenuItem& item)
{
    std::vector<std::u16string> ids;
    for (int i = 0; i < item.sub_items.count(); ++i)
        ids.push_back(item.sub_items[i].id);
    return ids;
}

// --- The level colours and the legend ---------------------------------------------------------

TEST_F(FormViewTest, LevelColoursRunFromColor0ThroughTheThreeLevels)
{
    FormView& view = open_view(nullptr);
    const std::vector<vestro::Color>& colours = view.map().colours;
    ASSERT_EQ(colours.size(), FormView::level_colour_count);
    const auto rgb = [](const vestro::Color& c) { return (c.red << 16) | (c.green << 8) | c.blue; };
    // The skin's Color0 #3A4A57, Level0 #4FC3F7, Level1 #FFEE58, Level2 #EF5350.
    EXPECT_EQ(rgb(colours[0]), 0x3A4A57);
    EXPECT_EQ(rgb(colours[1]), 0x4FC3F7);
    EXPECT_EQ(rgb(colours[101]), 0xFFEE58);
    // Entry 51 is halfway from Level0 to Level1, each byte truncated: (79+255)/2, (195+238)/2 ...
    EXPECT_EQ(colours[51].red, (50 * 0x4F + 50 * 0xFF) / 100);
    EXPECT_EQ(colours[51].green, (50 * 0xC3 + 50 * 0xEE) / 100);
    // The last entry is one step short of Level2.
    EXPECT_EQ(colours[200].red, (1 * 0xFF + 99 * 0xEF) / 100);
    EXPECT_EQ(colours[200].blue, (1 * 0x58 + 99 * 0x50) / 100);
    EXPECT_EQ(view.levels().colours(), &colours);
    EXPECT_FALSE(view.levels().is_visible());
}

TEST_F(FormViewTest, LegendBlendsNeighbouringEntriesAlongItsLength)
{
    std::vector<vestro::Color> colours;
    for (int i = 0; i < 201; ++i)
        colours.push_back(vestro::Color{static_cast<std::uint8_t>(i), 0, 0, 255});
    // A bar as long as the list shows one entry per step.
    for (int step : {0, 1, 100, 200})
        EXPECT_EQ(ControlLevels::colour_at(colours, step, 201).red, step);
    // Twice as long: every other step lies halfway between two entries (truncated).
    const std::vector<vestro::Color> two{{0, 0, 0, 0}, {100, 200, 50, 255}};
    EXPECT_EQ(ControlLevels::colour_at(two, 1, 4).red, 50);
    EXPECT_EQ(ControlLevels::colour_at(two, 1, 4).green, 100);
    // Past the last entry's start the entry itself is used.
    EXPECT_EQ(ControlLevels::colour_at(two, 3, 4).red, 100);
    EXPECT_EQ(ControlLevels::colour_at(two, 3, 4).alpha, 255);
}

// The legend lies over the map: where the track runs beneath the mode picture, the level bar,
// its figures or its units, they show as they do over an empty map.
TEST_F(FormViewTest, TheLegendHidesTheTrackBeneathIt)
{
    StoredTrack& track = make_track(400, {{0, mark_kind_track_begin, true}});
    FormView& view = open_view(&track);
    ASSERT_TRUE(view.compute_with_progress());
    // Zoomed in once, the loop runs through the top left corner of the map.
    view.on_click_broadcast(view.zoom_in_button(), vestro::ClickInfo{});
    const auto shot = [&] {
        sandbox_.pump();
        return sandbox_.display().shown();
    };
    vestro::Container& panel = view.track_panel().panel_container();
    std::vector<vestro::Control*> legend;
    for (const char16_t* id :
         {u"picMode", u"ctrlLevels", u"frmMinLevel", u"frmMaxLevel", u"frmUnits"})
        legend.push_back(panel.find_control(id));
    const bool levels_shown = view.levels().is_visible();
    const platform::Surface over_track = shot();
    for (vestro::Control* c : legend)
        if (c != &view.levels() || levels_shown)
            c->set_visible(false);
    const platform::Surface track_alone = shot();
    for (vestro::Control* c : legend)
        if (c != &view.levels() || levels_shown)
            c->set_visible(true);
    view.map().set_visible(false);
    const platform::Surface over_ground = shot();

    const platform::Rect window = platform::get_window_rect(view.window());
    const auto differs_within = [&](const platform::Surface& a, const platform::Surface& b,
                                    const vestro::Control& c) {
        int count = 0;
        for (int y = c.position().y; y < c.position().y + c.size().y; ++y)
            for (int x = c.position().x; x < c.position().x + c.size().x; ++x)
                count += a.pixel(window.left + x, window.top + y) !=
                         b.pixel(window.left + x, window.top + y);
        return count;
    };
    int crossed = 0;
    for (const vestro::Control* c : legend) {
        if (!c->is_visible())
            continue;
        crossed += differs_within(track_alone, over_ground, *c);
        EXPECT_EQ(differs_within(over_track, over_ground, *c), 0)
            << platform::utf16_to_utf8(c->id());
    }
    EXPECT_GT(crossed, 0) << "the track does not run beneath the legend";
}

// --- Opening -----------------------------------------------------------------------------------

TEST_F(FormViewTest, OpeningFramesTheCheckedMarksAndDatesTheHead)
{
    StoredTrack& track = make_track(400, {{0, mark_kind_track_begin, false},
                                          {100, mark_kind_break, true},
                                          {200, mark_kind_pushpin, false}});
    FormView& view = open_view(&track);
    // Points 100 to 199 lie on the loop's second quarter: the view centres between them.
    gps::Point centre;
    double radius = 0.0;
    ASSERT_TRUE(track.track.dimension(100, 200, FormView::dimension_quota, centre, radius));
    EXPECT_NEAR(view.transformation().centre_latitude(), centre.latitude, 1e-9);
    EXPECT_NEAR(view.transformation().centre_longitude(), centre.longitude, 1e-9);
    // The scale is the scale bar's round figure at or above radius / half the shorter side.
    const vestro::Size map = view.map().size();
    EXPECT_GE(view.scale(), radius / (std::min(map.x, map.y) / 2) * 0.999);
    EXPECT_FALSE(view.scale_bar().text().empty());
    EXPECT_EQ(view.head().text(), u"Track of " + track.date.to_short_date_text());
    // The sandbox's zone is ten hours east: the view shows local times.
    EXPECT_EQ(platform::utf16_to_utf8(view.local_time_of(loop_point(0).time).to_compact_text()),
              "20090105T200000");
    EXPECT_EQ(view.pointer_point(), -1);
    EXPECT_EQ(view.selection_start(), -1);
    EXPECT_FALSE(view.is_points_panel_shown());
    EXPECT_FALSE(view.tooltip().is_visible());
    EXPECT_FALSE(view.is_computed());
}

TEST_F(FormViewTest, ATrackWithoutMarksIsDrawnInColor0AndListsOnlyItsEnd)
{
    StoredTrack& track = make_track(300, {});
    FormView& view = open_view(&track);
    view.compute_statistics();
    EXPECT_TRUE(view.is_computed());
    EXPECT_TRUE(view.segment_statistics().empty());
    EXPECT_EQ(view.totals().points, 0);
    ASSERT_FALSE(view.map().points.empty());
    for (const ScreenPoint& point : view.map().points)
        EXPECT_EQ(point.style.colour, 0);
    // 10:04:59 UTC is 20:04:59 local.
    EXPECT_EQ(view.points_panel().items, std::vector<std::u16string>{u"End 20:04:59"});
    EXPECT_EQ(view.mark_start_point(0), 299);
}

TEST_F(FormViewTest, AViewWithoutTrackShowsNothingAndComputesNothing)
{
    FormView& view = open_view(nullptr);
    EXPECT_TRUE(view.map().points.empty());
    view.compute_statistics();
    EXPECT_FALSE(view.is_computed());
    EXPECT_EQ(view.mark_start_point(0), -1);
    vestro::MenuItem menu(u"Menu", u"Menu");
    view.before_menu_popup_broadcast(menu);
    EXPECT_EQ(menu.sub_items.count(), 0);
    view.on_menu_item_click_broadcast(u"Select_all");
    view.on_key_down(vestro::KeyCode::left);
}

// --- Colours by segment -------------------------------------------------------------------------

TEST_F(FormViewTest, CountedSegmentsTakeLevel0BeforeAndTheirLevelsAfterTheComputation)
{
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true},
                                          {100, mark_kind_break, false},
                                          {200, mark_kind_pushpin, true}});
    FormView& view = open_view(&track);
    const auto colours_of = [&](std::int32_t first, std::int32_t end) {
        std::vector<std::int32_t> colours;
        for (const ScreenPoint& p : view.map().points)
            if (p.index >= first && p.index < end)
                colours.push_back(p.style.colour);
        return colours;
    };
    for (std::int32_t c : colours_of(0, 100))
        EXPECT_EQ(c, 1);
    // A segment begins at its mark's point.
    for (std::int32_t c : colours_of(100, 200))
        EXPECT_EQ(c, 0);

    view.compute_statistics();
    // In speed mode a point's entry follows its speed in the totals' range.
    const double low = view.totals().min_speed;
    const double range = view.totals().max_speed - low;
    ASSERT_GT(range, 1.0);
    for (const ScreenPoint& p : view.map().points) {
        if (p.index >= 100 && p.index < 200) {
            EXPECT_EQ(p.style.colour, 0) << p.index;
            continue;
        }
        const double level = (track.track.get_speed(p.index) - low) / range;
        EXPECT_EQ(p.style.colour, 1 + static_cast<int>(199.0 * std::clamp(level, 0.0, 1.0) + 0.5))
            << p.index;
        EXPECT_GE(p.style.colour, 1);
        EXPECT_LE(p.style.colour, 200);
    }
    EXPECT_TRUE(view.levels().is_visible());
    EXPECT_EQ(view.units().text(), u"km/h");
    EXPECT_EQ(view.min_level().text(), format_speed(low, false, 0, same_key));

    view.on_menu_item_click_broadcast(u"Height");
    EXPECT_EQ(document().view_mode, 1);
    EXPECT_EQ(view.units().text(), u"m");
    EXPECT_EQ(view.max_level().text(),
              format_length(view.totals().max_altitude, false, false, 0, same_key));
}

// Today's track shown while the recording goes on, the skier standing at the lift's foot (the
// receiver giving 0.1 m/s, and no speed at every sixth fix, the last before the lift among
// them) and then riding it at a steady 28.8 km/h: the legend spans the speeds and heights that
// the points the map draws give, in the mode the view opens in and after a switch each way.
TEST_F(FormViewTest, TheLegendOfTodaysTrackOpenedWhileRecordingSpansThePointsDrawn)
{
    Document& doc = document();
    for (int i = 0; i < 150; ++i) {
        gps::Point fix = loop_point(i);
        fix.speed = i >= 30 ? 8.0 : i % 6 == 5 ? 0.0 : 0.1;
        sandbox_.feed(fix);
    }
    StoredTrack* today = doc.track.get();
    ASSERT_NE(today, nullptr);
    FormView& view = open_view(today);
    view.compute_statistics();
    for (const char16_t* mode : {u"Speed", u"Height", u"Speed"}) {
        SCOPED_TRACE(platform::utf16_to_utf8(mode));
        view.on_menu_item_click_broadcast(mode);
        const bool speed = doc.view_mode == 0;
        double low = 1e9;
        double high = -1e9;
        for (const ScreenPoint& p : view.map().points) {
            if (p.index >= today->point_count())
                continue;
            const double value =
                speed ? today->track.get_speed(p.index) : today->track.get_altitude(p.index);
            if (value == 0.0)
                continue;
            low = std::min(low, value);
            high = std::max(high, value);
        }
        ASSERT_LT(low, high);
        const auto text = [&](double value) {
            return speed ? format_speed(value, false, 0, same_key)
                         : format_length(value, false, false, 0, same_key);
        };
        EXPECT_EQ(view.min_level().text(), text(low));
        EXPECT_EQ(view.max_level().text(), text(high));
    }
}

// In height mode the legend spans the heights the track has: none for a track recorded from a
// receiver that gives no heights, not a range of 0 m; the heights there are where some points
// have none.
TEST_F(FormViewTest, TheHeightLegendSpansOnlyTheHeightsGiven)
{
    const struct {
        const char* name;
        int every; // every so many points has a height; 0: none has
        const char* low;
        const char* high;
    } cases[] = {
        {"no heights", 0, "", ""}, {"some heights", 5, "505", "645"}, {"all", 1, "501", "649"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<gps::Point> points;
        for (int i = 1; i < 150; ++i) {
            gps::Point p = loop_point(i);
            p.altitude = c.every != 0 && i % c.every == 0 ? 500.0 + i : 0.0;
            points.push_back(p);
        }
        FormView& view = open_view(&make_track_of(points, {{0, mark_kind_track_begin, true}}));
        view.compute_statistics();
        view.on_menu_item_click_broadcast(u"Height");
        EXPECT_EQ(platform::utf16_to_utf8(view.min_level().text()), c.low);
        EXPECT_EQ(platform::utf16_to_utf8(view.max_level().text()), c.high);
    }
}

TEST_F(FormViewTest, ASpeedRangeBelowOneMetreASecondDividesByOne)
{
    StoredTrack& track = make_track(0, {{0, mark_kind_track_begin, true}});
    for (int i = 0; i < 50; ++i) {
        gps::Point p = loop_point(i);
        p.speed = 2.0 + 0.01 * i;
        track.track.append(p, false);
    }
    FormView& view = open_view(&track);
    view.compute_statistics();
    for (const ScreenPoint& p : view.map().points) {
        const double level = track.track.get_speed(p.index) - view.totals().min_speed;
        EXPECT_EQ(p.style.colour, 1 + static_cast<int>(199.0 * level + 0.5));
    }
    EXPECT_LE(view.level_of_point(49), 0.5);
}

TEST_F(FormViewTest, IconsMarkTheFirstPointAtEachMark)
{
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true},
                                          {150, mark_kind_pushpin, true},
                                          {250, mark_kind_disconnect, true}});
    FormView& view = open_view(&track);
    const auto marked = [&] {
        std::vector<std::pair<std::int32_t, std::int32_t>> found;
        for (const ScreenPoint& p : view.map().points)
            if (p.style.mark != 0)
                found.emplace_back(p.index, p.style.mark);
        return found;
    };
    EXPECT_TRUE(marked().empty());
    view.on_menu_item_click_broadcast(u"Show_icons");
    EXPECT_TRUE(document().view_icons);
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{
        {0, mark_kind_track_begin}, {150, mark_kind_pushpin}, {250, mark_kind_disconnect}};
    EXPECT_EQ(marked(), expected);
}

// A month's track holds tens of thousands of marks: where their points fall within half a pixel
// of each other only the first of them is drawn, with the picture of the last, and where the
// map shows them apart every one is drawn with its own.
TEST_F(FormViewTest, MarksWithinHalfAPixelShareOnePointOfTheMap)
{
    std::vector<MarkAt> marks{{0, mark_kind_track_begin, true}};
    for (int i = 150; i < 170; ++i)
        marks.push_back({i, i < 169 ? mark_kind_break : mark_kind_pushpin, true});
    // More points than the map asks of the store, so that it chooses among them.
    StoredTrack& track = make_track(5000, marks);
    document().view_icons = true;
    FormView& view = open_view(&track);
    using Drawn = std::vector<std::pair<std::int32_t, std::int32_t>>;
    const auto drawn = [&](bool pictures_only) {
        Drawn found;
        for (const ScreenPoint& p : view.map().points)
            if (p.index >= 150 && p.index < 170 && !p.style.pointer &&
                (!pictures_only || p.style.mark != 0))
                found.emplace_back(p.index, p.style.mark);
        return found;
    };
    // Out until the twenty marks lie within half a pixel, the track's beginning still apart.
    const auto pixels_apart = [&](int a, int b) {
        const gps::Point pa = track.track.point_at(a);
        const gps::Point pb = track.track.point_at(b);
        double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
        view.transformation().to_screen(pa.longitude, pa.latitude, ax, ay);
        view.transformation().to_screen(pb.longitude, pb.latitude, bx, by);
        return std::max(std::fabs(ax - bx), std::fabs(ay - by));
    };
    for (int i = 0; i < 40 && pixels_apart(150, 169) >= 0.5; ++i)
        view.on_click_broadcast(view.zoom_out_button(), vestro::ClickInfo{});
    ASSERT_GE(pixels_apart(0, 150), 0.5);
    EXPECT_EQ(drawn(true), (Drawn{{150, mark_kind_pushpin}})) << view.scale();
    EXPECT_LE(drawn(false).size(), 4u);

    const auto closest_neighbours = [&] {
        double closest = pixels_apart(150, 151);
        for (int i = 151; i < 169; ++i)
            closest = std::min(closest, pixels_apart(i, i + 1));
        return closest;
    };
    view.update_scale_bar(FormView::finest_scale * 10.0);
    view.update_screen_track();
    ASSERT_GE(closest_neighbours(), 0.5) << view.scale();
    Drawn apart;
    for (int i = 150; i < 170; ++i)
        apart.emplace_back(i, i < 169 ? mark_kind_break : mark_kind_pushpin);
    EXPECT_EQ(drawn(false), apart) << view.scale();
}

// --- Points list and selection -------------------------------------------------------------------

TEST_F(FormViewTest, PointsListNamesEveryMarkWithItsLocalTime)
{
    // A Disconnect mark stands where recording resumed: after a pause, a lost signal or a
    // restart.
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true},
                                          {120, mark_kind_pushpin, true, u"Hut"},
                                          {200, mark_kind_disconnect, true},
                                          {230, mark_kind_pass, true},
                                          {5000, mark_kind_break, true}});
    FormView& view = open_view(&track);
    const std::vector<std::u16string> expected{u"Start 20:00:00",   u"Hut 20:02:00",
                                               u"Resumed 20:03:20", u"Pushpin passed 20:03:50",
                                               u"Stop 20:04:59",    u"End 20:04:59"};
    EXPECT_EQ(view.points_panel().items, expected);
    EXPECT_EQ(view.mark_start_point(1), 120);
    EXPECT_EQ(view.mark_start_point(5), 299);
    EXPECT_EQ(view.mark_start_point(9), 299);
    EXPECT_EQ(view.mark_start_point(-1), -1);
}

// Twenty points a minute apart from five minutes before summer time ends in Berlin, recorded in
// one zone and viewed in another: a track recorded where the device is shows each moment at the
// zone's offset then; one recorded elsewhere keeps the offset it was recorded with.
TEST_F(FormViewTest, PointsListShowsEachMomentAtTheOffsetOfTheTracksZone)
{
    std::vector<gps::Point> points;
    const DateTime start = test_support::utc(2026, 10, 25, 0, 55);
    for (int i = 0; i < 20; ++i) {
        points.push_back(loop_point(i));
        points.back().time = test_support::seconds_after(start, i * 60);
    }
    const struct {
        const char* recorded;
        const char* viewed;
        std::vector<std::u16string> items;
    } cases[] = {
        {"Europe/Berlin", "Europe/Berlin", {u"Start 2:55:00", u"Resumed 2:05:00", u"End 2:14:00"}},
        {"Asia/Kolkata", "Asia/Kolkata", {u"Start 6:25:00", u"Resumed 6:35:00", u"End 6:44:00"}},
        {"Asia/Kolkata", "Europe/Berlin", {u"Start 6:25:00", u"Resumed 6:35:00", u"End 6:44:00"}},
        {"America/St_Johns", "UTC0", {u"Start 22:25:00", u"Resumed 22:35:00", u"End 22:44:00"}},
    };
    for (const auto& c : cases) {
        view_.reset();
        {
            const test_support::ScopedEnvironment zone("TZ", c.recorded);
            make_track_of(points,
                          {{0, mark_kind_track_begin, true}, {10, mark_kind_disconnect, true}});
        }
        const test_support::ScopedEnvironment zone("TZ", c.viewed);
        EXPECT_EQ(open_view(track_.get()).points_panel().items, c.items)
            << c.recorded << " viewed in " << c.viewed;
    }
    // A track without a date (its marks file was lost) is shown in the device's zone.
    view_.reset();
    make_track_of(points, {{0, mark_kind_track_begin, true}, {10, mark_kind_disconnect, true}});
    track_->date = DateTime();
    const test_support::ScopedEnvironment zone("TZ", "Asia/Kolkata");
    EXPECT_EQ(open_view(track_.get()).points_panel().items,
              (std::vector<std::u16string>{u"Start 6:25:00", u"Resumed 6:35:00", u"End 6:44:00"}));
}

TEST_F(FormViewTest, PointsCommandOpensOnTheItemNearestTheCentreAndClosesClearingThePointer)
{
    StoredTrack& track = make_track(400, {{0, mark_kind_track_begin, false},
                                          {100, mark_kind_break, false},
                                          {200, mark_kind_pushpin, true},
                                          {300, mark_kind_break, false}});
    FormView& view = open_view(&track);
    const vestro::Size big = view.track_panel().size();
    view.on_menu_item_click_broadcast(u"Points");
    EXPECT_TRUE(view.is_points_panel_shown());
    EXPECT_LT(view.track_panel().size().y, big.y);
    // The view spans points 200 to 299; mark 3's point 300 is the nearest to its centre and
    // point 0, across the loop, lies outside the map.
    const std::int32_t item = view.points_panel().get_selected();
    EXPECT_EQ(item, view.default_points_item());
    EXPECT_EQ(view.pointer_point(), view.mark_start_point(item));
    EXPECT_NEAR(view.transformation().centre_latitude(),
                track.track.point_at(view.pointer_point()).latitude, 1e-6);

    view.points_panel().set_selected(1);
    EXPECT_EQ(view.pointer_point(), 100);
    view.on_menu_item_click_broadcast(u"Start_selection");
    EXPECT_EQ(view.selection_start(), 1);
    view.on_menu_item_click_broadcast(u"Points");
    EXPECT_FALSE(view.is_points_panel_shown());
    EXPECT_EQ(view.track_panel().size(), big);
    EXPECT_EQ(view.pointer_point(), -1);
    EXPECT_EQ(view.selection_start(), -1);
}

TEST_F(FormViewTest, MenuOffersWhatTheStateAllows)
{
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true},
                                          {100, mark_kind_break, false},
                                          {200, mark_kind_pushpin, true}});
    FormView& view = open_view(&track);
    const auto menu = [&] {
        vestro::MenuItem item(u"Menu", u"Menu");
        view.before_menu_popup_broadcast(item);
        return item;
    };
    using Ids = std::vector<std::u16string>;
    EXPECT_EQ(item_ids(menu()),
              (Ids{u"Points", u"Show_icons", u"Select_all", u"Speed", u"Height"}));
    EXPECT_TRUE(menu().sub_items[2].separator_after);
    EXPECT_TRUE(menu().sub_items[3].checked);

    view.compute_statistics();
    view.on_menu_item_click_broadcast(u"Points");
    view.points_panel().set_selected(1);
    vestro::MenuItem shown = menu();
    ASSERT_EQ(item_ids(shown),
              (Ids{u"Statistics", u"Points", u"Show_icons", u"Selection", u"Speed", u"Height"}));
    EXPECT_TRUE(shown.sub_items[0].separator_after);
    EXPECT_TRUE(shown.sub_items[1].checked);
    // k = 1: mark 0 checked before it, mark 2 of the two after it.
    EXPECT_EQ(item_ids(shown.sub_items[3]),
              (Ids{u"Start_selection", u"Deselect_before", u"Select_after", u"Deselect_after",
                   u"Select_all"}));
    view.on_menu_item_click_broadcast(u"Start_selection");
    view.points_panel().set_selected(3);
    // lo 1, hi 3: marks 1 and 2, one of them checked.
    EXPECT_EQ(item_ids(menu().sub_items[3]),
              (Ids{u"Keep_selection", u"Add_selection", u"Remove_selection", u"Cancel_selection"}));
}

TEST_F(FormViewTest, SelectionCommandsCheckMarksByPointsListItems)
{
    struct Case {
        const char16_t* command;
        std::int32_t current;
        std::int32_t start; // -1: no selection start
        std::vector<bool> checked;
    };
    // Marks start as checked, unchecked, checked, unchecked.
    const Case cases[] = {
        {u"Select_before", 2, -1, {true, true, true, false}},
        {u"Select_before", 4, -1, {true, true, true, true}}, // "Track_end" current
        {u"Deselect_before", 3, -1, {false, false, false, false}},
        {u"Select_after", 1, -1, {true, true, true, true}},
        {u"Deselect_after", 2, -1, {true, false, false, false}},
        {u"Select_all", 0, -1, {true, true, true, true}},
        {u"Keep_selection", 3, 1, {false, true, true, false}},
        {u"Add_selection", 1, 4, {true, true, true, true}},
        {u"Remove_selection", 0, 3, {false, false, false, false}},
        {u"Keep_selection", 2, -1, {true, false, true, false}}, // no start: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16_to_utf8(c.command) + " at " + std::to_string(c.current));
        view_.reset();
        StoredTrack& track = make_track(500, {{0, mark_kind_track_begin, true},
                                              {100, mark_kind_break, false},
                                              {200, mark_kind_pushpin, true},
                                              {300, mark_kind_break, false}});
        FormView& view = open_view(&track);
        view.compute_statistics();
        view.on_menu_item_click_broadcast(u"Points");
        if (c.start >= 0) {
            view.points_panel().set_selected(c.start);
            view.on_menu_item_click_broadcast(u"Start_selection");
        }
        view.points_panel().set_selected(c.current);
        view.on_menu_item_click_broadcast(c.command);
        std::vector<bool> checked;
        for (const Mark& mark : track.marks)
            checked.push_back(mark.checked);
        EXPECT_EQ(checked, c.checked);
        if (c.start >= 0) {
            EXPECT_EQ(view.selection_start(), -1);
        }
        // The totals follow the checked segments.
        TrackFigures expected;
        for (std::size_t i = 0; i < checked.size(); ++i)
            if (checked[i])
                expected.merge(view.segment_statistics()[i]);
        EXPECT_EQ(view.totals().points, expected.points);
    }
}

TEST_F(FormViewTest, ASelectionDrawsItsStretchWideAndTheRestFaint)
{
    StoredTrack& track = make_track(400, {{0, mark_kind_track_begin, true},
                                          {100, mark_kind_break, true},
                                          {200, mark_kind_pushpin, true}});
    FormView& view = open_view(&track);
    view.on_menu_item_click_broadcast(u"Points");
    view.on_menu_item_click_broadcast(u"Select_all");
    view.on_key_down(digit(0)); // nothing
    view.points_panel().set_selected(1);
    view.on_menu_item_click_broadcast(u"Start_selection");
    view.points_panel().set_selected(3);
    view.on_key_down(digit(0));
    // The selection runs from point 100 to the pointer at the track's end.
    ASSERT_EQ(view.pointer_point(), 399);
    int wide = 0;
    for (const ScreenPoint& p : view.map().points) {
        const bool inside = p.index >= 100 && p.index < 399;
        EXPECT_EQ(p.style.translucent, !inside) << p.index;
        EXPECT_EQ(p.style.width, inside ? 1 : 0) << p.index;
        wide += inside ? 1 : 0;
    }
    EXPECT_GT(wide, 0);
}

// --- Read-out
// -------------------------------------------------------------------------------------

TEST_F(FormViewTest, TapShowsTheNearestPointsReadOutAndFarTapsShowNothing)
{
    StoredTrack& track = make_track(0, {{0, mark_kind_track_begin, true}});
    // Far apart on the screen, so that the nearest point is plain.
    for (int i = 0; i < 20; ++i) {
        gps::Point p = loop_point(20 * i);
        p.altitude = 0.0;
        track.track.append(p, false);
    }
    FormView& view = open_view(&track);
    ControlTrack& map = view.map();
    const vestro::Point origin = map.position();
    const vestro::Size size = map.size();
    const auto screen_of = [&](const ScreenPoint& p) {
        return vestro::Point{static_cast<int>(origin.x + size.x * 0.5 + p.x),
                             static_cast<int>(origin.y + size.y * 0.5 - p.y)};
    };
    const ScreenPoint target = map.points[map.points.size() / 2];
    view.on_track_click(screen_of(target) + vestro::Point{1, 1});
    ASSERT_TRUE(view.tooltip().is_visible());
    EXPECT_TRUE(view.pointer().is_visible());
    const gps::Point fix = track.track.point_at(target.index);
    DateTime local = fix.time;
    local.add_hours(10);
    const fundo::Translator keys = [this](const std::u16string& k) {
        return document().translate(k);
    };
    EXPECT_EQ(view.tooltip().text(), u"Speed: " + format_speed(fix.speed, true, 0, keys) +
                                         u"\nAltitude: \nSatellites: 7\nTime: " +
                                         format_clock(local, true));
    view.on_pen_down(vestro::Point{0, 0});
    EXPECT_FALSE(view.tooltip().is_visible());
    EXPECT_FALSE(view.pointer().is_visible());

    // Zoomed far in, every point lies outside the map or farther than a fifth of its diagonal.
    for (int i = 0; i < 20; ++i)
        view.on_click_broadcast(view.zoom_in_button(), vestro::ClickInfo{});
    view.on_track_click(origin + vestro::Point{2, 2});
    EXPECT_FALSE(view.tooltip().is_visible());
}

// Wherever the tapped point lies, the read-out leaves the zoom buttons free to be tapped.
TEST_F(FormViewTest, TheReadOutNeverCoversTheZoomButtons)
{
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "the Smartphone zooms by its keys";
    StoredTrack& track = make_track(400, {{0, mark_kind_track_begin, true}});
    FormView& view = open_view(&track);
    ControlTrack& map = view.map();
    const vestro::Point origin = map.position();
    const vestro::Size size = map.size();
    const auto overlaps = [](const vestro::Control& a, const vestro::Control& b) {
        const vestro::Point pa = a.position();
        const vestro::Point pb = b.position();
        return pa.x < pb.x + b.size().x && pb.x < pa.x + a.size().x && pa.y < pb.y + b.size().y &&
               pb.y < pa.y + a.size().y;
    };
    int shown = 0;
    for (int y = origin.y; y < origin.y + size.y; y += 6)
        for (int x = origin.x; x < origin.x + size.x; x += 6) {
            view.on_track_click(vestro::Point{x, y});
            if (!view.tooltip().is_visible())
                continue;
            ++shown;
            EXPECT_FALSE(overlaps(view.tooltip(), view.zoom_out_button())) << x << "," << y;
            EXPECT_FALSE(overlaps(view.tooltip(), view.zoom_in_button())) << x << "," << y;
            view.on_pen_down(vestro::Point{x, y});
        }
    EXPECT_GT(shown, 100);
}

// --- Navigation ---------------------------------------------------------------------------------

TEST_F(FormViewTest, ZoomStopsAtItsBounds)
{
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true}});
    FormView& view = open_view(&track);
    const auto click_until_still = [&](vestro::ControlButton& button) {
        double before = 0.0;
        for (int i = 0; i < 60 && before != view.scale(); ++i) {
            before = view.scale();
            view.on_click_broadcast(button, vestro::ClickInfo{});
        }
        return view.scale();
    };
    const double finest = click_until_still(view.zoom_in_button());
    EXPECT_LE(finest, FormView::finest_scale);
    EXPECT_GT(finest, FormView::finest_scale / 4);
    const double coarsest = click_until_still(view.zoom_out_button());
    EXPECT_GE(coarsest, FormView::coarsest_scale);
    EXPECT_LT(coarsest, FormView::coarsest_scale * 4);
}

// From the opened view, then at other widths of the scale frame and in each unit system, every
// click moves the scale until it reaches its bound.
TEST_F(FormViewTest, EveryZoomStepMovesTheScaleAtAnyFrameWidth)
{
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true}});
    FormView& view = open_view(&track);
    vestro::ControlFrame& frame = view.scale_bar();
    app_test::expect_zoom_moves_at_every_width(
        frame, {frame.size().x, 20, 37, 61, 99, 140, 176, 233, 317, 480}, document().unit_system,
        [&] { return view.scale(); },
        [&] { view.on_click_broadcast(view.zoom_in_button(), vestro::ClickInfo{}); },
        [&] { view.on_click_broadcast(view.zoom_out_button(), vestro::ClickInfo{}); },
        FormView::finest_scale, FormView::coarsest_scale);
}

TEST_F(FormViewTest, ZoomOutAfterZoomInComesBackToTheScaleBeforeAndTheOtherWayRound)
{
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true}});
    FormView& view = open_view(&track);
    vestro::ControlFrame& frame = view.scale_bar();
    app_test::expect_zoom_round_trips_at_every_width(
        frame, {frame.size().x, 20, 37, 61, 99, 140, 176, 233, 317, 480}, document().unit_system,
        [&] { return view.scale(); },
        [&] { view.on_click_broadcast(view.zoom_in_button(), vestro::ClickInfo{}); },
        [&] { view.on_click_broadcast(view.zoom_out_button(), vestro::ClickInfo{}); },
        FormView::finest_scale, FormView::coarsest_scale);
}

TEST_F(FormViewTest, KeysPanByAQuarterOfTheMapAndZoomWithOneAndThree)
{
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true}});
    FormView& view = open_view(&track);
    const vestro::Size map = view.map().size();
    struct Case {
        vestro::KeyCode key;
        int dx;
        int dy;
    };
    for (const Case& c :
         {Case{vestro::KeyCode::left, -(map.x / 4), 0}, Case{vestro::KeyCode::right, map.x / 4, 0},
          Case{vestro::KeyCode::up, 0, map.y / 4}, Case{vestro::KeyCode::down, 0, -(map.y / 4)}}) {
        double longitude = 0.0;
        double latitude = 0.0;
        ASSERT_TRUE(view.transformation().to_geo(c.dx, c.dy, longitude, latitude));
        EXPECT_TRUE(view.on_key_down(c.key));
        EXPECT_NEAR(view.transformation().centre_longitude(), longitude, 1e-12);
        EXPECT_NEAR(view.transformation().centre_latitude(), latitude, 1e-12);
    }
    const double scale = view.scale();
    EXPECT_TRUE(view.on_key_down(digit(3)));
    EXPECT_TRUE(view.on_key_up(digit(3)));
    EXPECT_LT(view.scale(), scale);
    const double zoomed_in = view.scale();
    EXPECT_TRUE(view.on_key_down(digit(1)));
    EXPECT_TRUE(view.on_key_up(digit(1)));
    EXPECT_GT(view.scale(), zoomed_in);
    EXPECT_FALSE(view.on_key_down(digit(5)));
    // Enter opens the points list while there is no selection.
    EXPECT_TRUE(view.on_key_down(vestro::KeyCode::enter));
    EXPECT_TRUE(view.is_points_panel_shown());
}

TEST_F(FormViewTest, DragCentresTheMapOnWhatThePenMovedToTheCentre)
{
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true}});
    FormView& view = open_view(&track);
    double longitude = 0.0;
    double latitude = 0.0;
    ASSERT_TRUE(view.transformation().to_geo(-30, 20, longitude, latitude));
    vestro::Point offset{30, 20};
    view.on_track_drag(offset);
    EXPECT_NEAR(view.transformation().centre_longitude(), longitude, 1e-12);
    EXPECT_NEAR(view.transformation().centre_latitude(), latitude, 1e-12);
}

// --- Statistics over the segments
// ------------------------------------------------------------------

TEST_F(FormViewTest, SegmentsShareTheirBoundaryPointsAndTwoMarksAtOnePointHoldIt)
{
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true},
                                          {100, mark_kind_break, false},
                                          {100, mark_kind_pushpin, true},
                                          {250, mark_kind_break, true},
                                          {900, mark_kind_break, true}});
    FormView& view = open_view(&track);
    view.compute_statistics();
    const std::vector<TrackFigures>& segments = view.segment_statistics();
    ASSERT_EQ(segments.size(), 5u);
    EXPECT_EQ(segments[0].points, 101);
    EXPECT_EQ(segments[1].points, 1);
    EXPECT_EQ(segments[2].points, 151);
    EXPECT_EQ(segments[3].points, 50);
    EXPECT_EQ(segments[4].points, 0); // beyond the track's end
    EXPECT_EQ(view.totals().points, 101 + 151 + 50);
    // Every point read once, the three boundaries twice.
    EXPECT_NEAR(view.progress(), 303.0 / 300.0, 1e-12);
}

// The totals count a slope run that a mark cuts as one run where the two counted segments meet,
// and as two where a segment left out lies between them.
TEST_F(FormViewTest, TheTotalsJoinARunAcrossTheMarkOfTwoCountedSegmentsOnly)
{
    StoredTrack& track = make_track(300, {{0, mark_kind_track_begin, true},
                                          {60, mark_kind_pushpin, true},
                                          {90, mark_kind_break, false},
                                          {190, mark_kind_pushpin, true}});
    const auto stretch = [](int first, int last) {
        TrackStatistics statistics;
        for (int i = first; i <= last; ++i)
            statistics.add_point(loop_point(i), i);
        return statistics;
    };
    const TrackStatistics counted_before = stretch(0, 90);
    const TrackStatistics counted_after = stretch(190, 299);
    // The stored track keeps positions to about a centimetre.
    FormView& view = open_view(&track);
    view.compute_statistics();
    EXPECT_NEAR(view.totals().longest_slope_run,
                std::max(counted_before.longest_slope_run, counted_after.longest_slope_run), 0.01);
    EXPECT_NEAR(view.totals().longest_lift_run,
                std::max(counted_before.longest_lift_run, counted_after.longest_lift_run), 0.01);
    EXPECT_NEAR(view.totals().slope_run, counted_after.slope_run, 0.01);
}

// A walk recorded through the Document at 2 m a second, with a 20 s pause and a 90 s gap: the
// statistics leave out the steps across them as the day's distance does, in the distance and
// the times.
TEST_F(FormViewTest, TheTotalsLeaveOutTheStepsTheDaysDistanceLeavesOut)
{
    const auto walker = [](double seconds) {
        gps::Point point = loop_point(0);
        point.latitude = centre_latitude + 2.0 * seconds / gps::metres_per_degree_latitude;
        point.altitude = 1500.0;
        point.speed = 2.0;
        point.time = base_time(seconds);
        return point;
    };
    for (int second = 0; second < 60; ++second)
        sandbox_.feed(walker(second));
    document().set_paused(false);
    for (int second = 60; second < 80; ++second)
        sandbox_.feed(walker(second));
    document().set_paused(true);
    for (int second = 80; second < 120; ++second)
        sandbox_.feed(walker(second));
    for (int second = 210; second < 270; ++second)
        sandbox_.feed(walker(second));
    ASSERT_NE(document().track, nullptr);
    // 59 steps before the pause, 39 after it, 59 after the gap.
    const double joined_steps = 59 + 39 + 59;
    EXPECT_NEAR(document().run_mark().value, 2.0 * joined_steps, 0.05);

    FormView& view = open_view(document().track.get());
    view.compute_statistics();
    EXPECT_NEAR(view.totals().total_distance, document().run_mark().value, 0.05);
    EXPECT_NEAR(view.totals().total_time, joined_steps, 1e-6);
    EXPECT_NEAR(view.totals().slope_time + view.totals().lift_time + view.totals().stopped_time,
                joined_steps, 1e-6);
}

// A 600 s lift, one fix a second, with a mark half-way and one fix half a metre below the one
// before it a little after the mark. Over the whole track the window of ten seconds sees the
// climb around that fix; the segments must see it so too, and give the whole track's figures
// (each boundary point counted in both of its segments).
TEST_F(FormViewTest, SegmentsGiveTheFiguresOfTheWholeStretchWithADipAfterAMark)
{
    constexpr int count = 600;
    constexpr int mark = 300;
    const auto lift_point = [](int i) {
        gps::Point point;
        point.latitude = centre_latitude + 3.0 * i / gps::metres_per_degree_latitude;
        point.longitude = centre_longitude;
        point.altitude = 1000.0 + i;
        point.speed = 3.2;
        point.time = base_time(i);
        point.satellites = 7;
        point.hdop = 1.0;
        return point;
    };
    const struct {
        const char* name;
        double TrackFigures::*figure;
    } figures[] = {{"longest lift run", &TrackFigures::longest_lift_run},
                   {"lift distance", &TrackFigures::lift_distance},
                   {"slope distance", &TrackFigures::slope_distance},
                   {"longest slope run", &TrackFigures::longest_slope_run},
                   {"lift time", &TrackFigures::lift_time},
                   {"slope time", &TrackFigures::slope_time},
                   {"climb", &TrackFigures::climb},
                   {"descent", &TrackFigures::descent},
                   {"total distance", &TrackFigures::total_distance},
                   {"max lift angle", &TrackFigures::max_lift_angle},
                   {"max slope angle", &TrackFigures::max_slope_angle},
                   {"lift run", &TrackFigures::lift_run}};
    for (const int dip_after : {1, 2, 5, 9}) {
        std::vector<gps::Point> points;
        for (int i = 0; i < count; ++i)
            points.push_back(lift_point(i));
        points[mark + dip_after].altitude = points[mark + dip_after - 1].altitude - 0.5;
        StoredTrack& track = make_track_of(
            points, {{0, mark_kind_track_begin, true}, {mark, mark_kind_pushpin, true}});
        // The whole track as it reads back from its files.
        TrackStatistics whole;
        for (int i = 0; i < count; ++i)
            whole.add_point(track.track.point_at(i), i);
        ASSERT_GT(whole.longest_lift_run, 1500.0) << "one climb over the dip";
        FormView& view = open_view(&track);
        view.compute_statistics();
        for (const auto& f : figures)
            EXPECT_NEAR(view.totals().*f.figure, whole.*f.figure, 1e-6)
                << f.name << ", dip " << dip_after << " after the mark";
        EXPECT_EQ(view.totals().lift_points, whole.lift_points) << "dip " << dip_after;
        EXPECT_EQ(view.totals().slope_points, whole.slope_points) << "dip " << dip_after;
        EXPECT_EQ(view.totals().points, whole.points + 1) << "dip " << dip_after;
    }
}

TEST_F(FormViewTest, StatisticsOfTheItemAfterTheCurrentOneIsExactlyOneSegment)
{
    StoredTrack& track = make_track(400, {{0, mark_kind_track_begin, true},
                                          {100, mark_kind_break, false},
                                          {200, mark_kind_pushpin, true}});
    FormView& view = open_view(&track);
    view.compute_statistics();
    view.on_menu_item_click_broadcast(u"Points");
    view.points_panel().set_selected(2);
    view.on_menu_item_click_broadcast(u"Start_selection");
    view.points_panel().set_selected(1);

    std::int32_t shown = -1;
    LoopSteps steps(view, [&] {
        auto* statistics = dynamic_cast<FormStatistics*>(vestro::Form::current_form());
        ASSERT_NE(statistics, nullptr);
        EXPECT_EQ(statistics->owner(), &view);
        shown = statistics->statistics().points;
        statistics->close();
    });
    sandbox_.clock().advance(10);
    view.on_menu_item_click_broadcast(u"Statistics");
    EXPECT_EQ(shown, view.segment_statistics()[1].points);
    EXPECT_EQ(shown, 101);
}

// A row of the statistics chosen from a view with its points list: the view comes back as it
// was, centred on the extreme's point, and the list keeps working afterwards.
TEST_F(FormViewTest, AStatisticsRowBringsTheViewBackWholeOnItsPoint)
{
    StoredTrack& track = make_track(400, {{0, mark_kind_track_begin, true},
                                          {100, mark_kind_break, true},
                                          {200, mark_kind_pushpin, true}});
    FormView& view = open_view(&track);
    view.compute_statistics();
    const vestro::Size big = view.track_panel().size();
    view.on_menu_item_click_broadcast(u"Points");
    sandbox_.pump();
    const vestro::Size small = view.track_panel().size();
    const std::int32_t item = view.points_panel().get_selected();
    const vestro::Size form = view.get_size();

    const struct {
        const char16_t* row;
        std::int32_t point;
    } rows[] = {{u"Max_speed", view.totals().max_speed_index},
                {u"Max_altitude", view.totals().max_altitude_index},
                {u"Total_distance", -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(platform::utf16_to_utf8(row.row));
        // Chosen from inside the statistics' loop; the view stays open.
        choose_statistics_row(view, row.row);

        EXPECT_EQ(view.get_size(), form);
        EXPECT_TRUE(view.is_points_panel_shown());
        EXPECT_EQ(view.points_panel().get_selected(), item);
        EXPECT_EQ(view.track_panel().size(), small);
        EXPECT_TRUE(view.zoom_in_button().is_visible());
        EXPECT_TRUE(view.zoom_out_button().is_visible());
        EXPECT_TRUE(view.scale_bar().is_visible());
        if (row.point >= 0) {
            EXPECT_EQ(view.pointer_point(), row.point);
            EXPECT_NEAR(view.transformation().centre_latitude(),
                        track.track.point_at(row.point).latitude, 1e-6);
        }
    }
    view.on_menu_item_click_broadcast(u"Points");
    sandbox_.pump();
    EXPECT_FALSE(view.is_points_panel_shown());
    EXPECT_EQ(view.track_panel().size(), big);
    EXPECT_TRUE(view.zoom_in_button().is_visible());
    view.on_menu_item_click_broadcast(u"Points");
    sandbox_.pump();
    EXPECT_TRUE(view.is_points_panel_shown());
    EXPECT_EQ(view.track_panel().size(), small);
}

// A row of the statistics colours this view by its figure until the view closes; the view mode
// saved for the next view is the one chosen in a view's own menu.
TEST_F(FormViewTest, AStatisticsRowColoursThisViewOnly)
{
    StoredTrack& track = make_track(400, {{0, mark_kind_track_begin, true}});
    ASSERT_EQ(document().view_mode, 0);
    FormView& view = open_view(&track);
    view.compute_statistics();
    choose_statistics_row(view, u"Total_lift_distance");

    EXPECT_EQ(view.view_mode(), 1);
    EXPECT_EQ(view.units().text(), u"m") << "the map is coloured by height";
    EXPECT_EQ(document().view_mode, 0) << "the saved view mode stays";
    view_.reset();
    EXPECT_EQ(open_view(&track).view_mode(), 0) << "the next view opens as before";

    view_->on_menu_item_click_broadcast(u"Height");
    EXPECT_EQ(document().view_mode, 1) << "the view's own menu chooses the saved mode";
}

TEST_F(FormViewTest, CloseDuringTheFirstPassReturnsToTheCallersLoopWithoutTheViewsOwn)
{
    StoredTrack& track = make_track(3000, {{0, mark_kind_track_begin, true},
                                           {1000, mark_kind_break, true},
                                           {2000, mark_kind_pushpin, false}});
    sandbox_.open_form();
    FormMain& main = sandbox_.form();
    bool returned = false;
    bool view_ran = true;
    bool caller_loop_running = false;
    bool main_disabled_meanwhile = false;
    std::u16string progress_text;
    double progress = 0.0;
    std::vector<std::int32_t> points;
    bool computed = false;
    LoopSteps steps(main, [&] {
        ProbedView view(&main, document().main_skin, &track);
        view.tick = [&] {
            main_disabled_meanwhile = !platform::is_window_enabled(main.window());
            progress_text = view.progress_text().text();
            progress = view.progress();
            if (view.ticks == 3)
                view.on_menu_item_click_broadcast(u"Close");
        };
        const TickingClock ticking(sandbox_.clock());
        view_ran = view.start_computation();
        returned = true;
        caller_loop_running = main.is_modal() && vestro::Form::current_form() == &main &&
                              platform::is_window_enabled(main.window());
        for (const TrackFigures& s : view.segment_statistics())
            points.push_back(s.points);
        computed = view.is_computed();
        EXPECT_TRUE(view.is_cancelled());
        EXPECT_FALSE(view.is_modal());
        EXPECT_FALSE(view.progress_text().is_visible());
        EXPECT_FALSE(view.progress_bar().is_visible());
    });
    sandbox_.clock().advance(10);
    main.do_modal();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(view_ran);
    EXPECT_TRUE(caller_loop_running);
    EXPECT_TRUE(main_disabled_meanwhile);
    EXPECT_GT(progress, 0.0);
    EXPECT_EQ(progress_text, format_number(progress * 100.0, true) + u"%");
    EXPECT_TRUE(computed);
    // "Close" came during the first segment.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_GT(points[0], 0);
    EXPECT_LT(points[0], 1001);
    EXPECT_EQ(points[1], 0);
    EXPECT_EQ(points[2], 0);
}

TEST_F(FormViewTest, AnyCloseOfTheWindowCancelsTheComputation)
{
    StoredTrack& track = make_track(500, {{0, mark_kind_track_begin, true}});
    FormView view(nullptr, document().main_skin, &track);
    platform::post_message(view.window(), platform::WM_CLOSE, 0, 0);
    EXPECT_FALSE(view.start_computation());
    EXPECT_TRUE(view.is_cancelled());
    EXPECT_EQ(view.segment_statistics()[0].points, 1);
}

TEST_F(FormViewTest, AChangeOfTheSelectionDuringTheSecondPassRefreshesAfterIt)
{
    StoredTrack& track = make_track(3000, {{0, mark_kind_track_begin, true},
                                           {1000, mark_kind_break, false},
                                           {2000, mark_kind_pushpin, true}});
    ProbedView view(nullptr, document().main_skin, &track);
    bool changed = false;
    std::int32_t totals_when_changed = -1;
    view.tick = [&] {
        if (changed || !view.is_computed())
            return;
        changed = true;
        view.on_menu_item_click_broadcast(u"Select_all");
        totals_when_changed = view.totals().points;
    };
    const std::uint32_t timer = view.start_timer(FormView::progress_seconds);
    const TickingClock ticking(sandbox_.clock());
    view.compute_statistics();
    view.stop_timer(timer);
    ASSERT_TRUE(changed);
    // When the selection changed, the second segment had hardly been read; afterwards the totals
    // hold all three segments whole.
    EXPECT_LT(totals_when_changed, 1001 + 1001 + 1000);
    EXPECT_EQ(view.totals().points, 1001 + 1001 + 1000);
    for (const ScreenPoint& p : view.map().points)
        EXPECT_GE(p.style.colour, 1) << p.index;
}

// --- Today's track across a day change
// --------------------------------------------------------------

TEST_F(FormViewTest, TodaysTrackStaysWhileAViewShowsItAndTheNewDayBeginsAfter)
{
    Document& doc = document();
    for (int i = 0; i < 5; ++i)
        sandbox_.feed(loop_point(i));
    doc.add_mark(u"", mark_kind_disconnect, 0.0);
    StoredTrack* today = doc.track.get();
    ASSERT_NE(today, nullptr);
    // 14:30 UTC is half past midnight of the next local day.
    gps::Point next_day = loop_point(5);
    next_day.time = base_time(4.5 * 3600);
    {
        FormView view(nullptr, doc.main_skin, today);
        EXPECT_TRUE(doc.is_track_held());
        // The receiver was off until then.
        sandbox_.clock().advance(static_cast<std::uint64_t>(4.5 * 3600 * 1000));
        sandbox_.feed(next_day);
        EXPECT_EQ(doc.track.get(), today);
        EXPECT_EQ(view.track()->point_count(), 6);
        EXPECT_EQ(date_text(today->date), u"2009-01-05");
        EXPECT_FALSE(std::filesystem::exists(sandbox_.folders().archive("2009-01-05")));
        view.compute_statistics();
        // Both segments hold the Disconnect mark's point.
        EXPECT_EQ(view.totals().points, 7);
    }
    EXPECT_FALSE(doc.is_track_held());
    next_day.time = base_time(4.5 * 3600 + 1);
    sandbox_.feed(next_day);
    EXPECT_TRUE(std::filesystem::exists(sandbox_.folders().archive("2009-01-05")));
    ASSERT_NE(doc.track, nullptr);
    EXPECT_EQ(date_text(doc.track->date), u"2009-01-06");
    EXPECT_EQ(doc.track->point_count(), 1);
}

TEST_F(FormViewTest, AViewOfAnotherTrackHoldsNothing)
{
    sandbox_.feed(loop_point(0));
    StoredTrack& other = make_track(10, {});
    FormView view(nullptr, document().main_skin, &other);
    EXPECT_FALSE(document().is_track_held());
}

// --- Screenshots
// ----------------------------------------------------------------------------------

TEST_F(FormViewTest, BothColouringsMatchTheirGoldens)
{
    StoredTrack& track = make_track(400, {{0, mark_kind_track_begin, true},
                                          {130, mark_kind_break, false},
                                          {260, mark_kind_pushpin, true, u"Hut"}});
    document().view_icons = true;
    FormView& view = open_view(&track);
    ASSERT_TRUE(view.compute_with_progress());
    const std::string edition = vestro::FormImpl::is_smartphone() ? "smartphone" : "pocketpc";
    for (const char16_t* mode : {u"Speed", u"Height"}) {
        view.on_menu_item_click_broadcast(mode);
        sandbox_.pump();
        const std::string name =
            "form_view_" + edition + "_" + platform::utf16_to_utf8(mode) + ".png";
        expect_matches_golden(sandbox_.display().shown(), name);
    }
}

} // namespace
