// The track view's drawing on every screen of the edition this process runs as, with the
// shipped main skin: nothing the map draws crosses the legend, what the user chose is drawn over
// the runs that cross the same ground, and a points-list item too long for its place keeps its
// time in sight.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/form_view.h"
#include "gps/geo/geodesy.h"
#include "platform/font/font_engine.h"
#include "platform/window/window.h"
#include "tests/app/support/edition.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/support/utc_time.h"
#include "ui/form/form_impl.h"

namespace {

namespace fs = std::filesystem;

const char* const screens[] = {"pocketpc:240x320",   "pocketpc:480x640",   "pocketpc:320x240",
                               "smartphone:176x220", "smartphone:240x320", "smartphone:320x240"};

constexpr double latitude = 46.0;
constexpr double longitude = 7.0;

gps::Point at(double north_metres, double east_metres, int second, double speed)
{
    gps::Point point;
    point.latitude = latitude + north_metres / gps::metres_per_degree_latitude;
    point.longitude = longitude + east_metres / (gps::metres_per_degree_longitude *
                                                 std::cos(latitude * gps::radians_per_degree));
    point.altitude = 1500.0 + north_metres / 10.0;
    point.speed = speed;
    point.time =
        DateTime::from_ticks(test_support::utc(2009, 1, 5, 10).ticks() +
                             static_cast<std::uint64_t>(second) * DateTime::ticks_per_second);
    point.satellites = 7;
    point.hdop = 1.0;
    return point;
}

// Rows 25 m apart over a square of 1 km, each row the other way: where it covers the map, no
// part of the map a few pixels high is left uncrossed.
std::vector<gps::Point> raster()
{
    std::vector<gps::Point> points;
    int second = 0;
    for (int row = 0; row <= 40; ++row)
        for (int step = 0; step <= 20; ++step) {
            const int east = row % 2 == 0 ? step : 20 - step;
            points.push_back(at(500.0 - row * 25.0, east * 50.0 - 500.0, second++, 1.0 + step));
        }
    return points;
}

// Two laps of 16 points round the same circle of 300 m: each point of the second lap lies on
// the point 16 before it, with the same speed.
std::vector<gps::Point> two_laps()
{
    std::vector<gps::Point> points;
    for (int i = 0; i < 32; ++i) {
        const double angle = (i % 16) * 2.0 * M_PI / 16.0;
        points.push_back(
            at(300.0 * std::sin(angle), 300.0 * std::cos(angle), i * 20, 2.0 + (i % 16)));
    }
    return points;
}

struct MarkAt {
    std::int32_t index;
    std::int32_t kind;
    bool checked;
    std::u16string name = u"";
};

// The track view over the main form of one screen.
class ViewScreen {
public:
    explicit ViewScreen(const std::string& device) : sandbox_(device)
    {
        sandbox_.open_form();
        sandbox_.document().view_icons = false;
    }
    ~ViewScreen() { view_.reset(); }

    FormView& open(const std::vector<gps::Point>& points, const std::vector<MarkAt>& marks)
    {
        const fs::path base = sandbox_.folders().app() / "view" / "track";
        fs::create_directories(base.parent_path());
        track_ = std::make_unique<StoredTrack>(base.u16string());
        for (const gps::Point& point : points)
            track_->track.append(point, false);
        track_->date = to_local_time(points.front().time);
        for (const MarkAt& m : marks)
            track_->marks.emplace_back(m.name, m.index, m.kind, 0.0, m.checked);
        view_ = std::make_unique<FormView>(nullptr, sandbox_.document().main_skin, track_.get());
        view_->set_active(true);
        sandbox_.pump();
        return *view_;
    }

    // The screen's pixel at the point (x, y) of the view's window.
    std::uint32_t pixel(const platform::Surface& shot, int x, int y) const
    {
        const platform::Rect window = platform::get_window_rect(view_->window());
        return shot.pixel(window.left + x, window.top + y) & 0xFFFFFF;
    }

    platform::Surface shot()
    {
        sandbox_.pump();
        return sandbox_.display().shown();
    }

    // The pixels of the rectangle that differ between the two shots.
    int differing(const platform::Surface& a, const platform::Surface& b, vestro::Point position,
                  vestro::Size size) const
    {
        int count = 0;
        for (int y = position.y; y < position.y + size.y; ++y)
            for (int x = position.x; x < position.x + size.x; ++x)
                count += pixel(a, x, y) != pixel(b, x, y);
        return count;
    }

private:
    app_test::MainFormSandbox sandbox_;
    std::unique_ptr<StoredTrack> track_;
    std::unique_ptr<FormView> view_;
};

std::uint32_t rgb(const vestro::Color& colour)
{
    return (std::uint32_t(colour.red) << 16) | (std::uint32_t(colour.green) << 8) | colour.blue;
}

// The legend's place: the rectangle from its first control's top left to its last control's
// bottom right, the room between them included.
void legend_box(vestro::Container& panel, vestro::Point& position, vestro::Size& size)
{
    int left = 1 << 30;
    int top = 1 << 30;
    int right = 0;
    int bottom = 0;
    for (const char16_t* id :
         {u"picMode", u"ctrlLevels", u"frmMinLevel", u"frmMaxLevel", u"frmUnits"}) {
        const vestro::Control& c = *panel.find_control(id);
        left = std::min(left, c.position().x);
        top = std::min(top, c.position().y);
        right = std::max(right, c.position().x + c.size().x);
        bottom = std::max(bottom, c.position().y + c.size().y);
    }
    position = vestro::Point{left, top};
    size = vestro::Size{right - left, bottom - top};
}

// True when a control laid over the map (a button, the scale bar, the legend) covers the point.
bool over_map(FormView& view, vestro::Point point)
{
    vestro::Container& panel = view.track_panel().panel_container();
    for (const char16_t* id : {u"picMode", u"ctrlLevels", u"frmMinLevel", u"frmMaxLevel",
                               u"frmUnits", u"btnMode", u"frmScale", u"btnZoomIn", u"btnZoomOut"}) {
        const vestro::Control* c = panel.find_control(id);
        if (c && c->is_visible() && point.x >= c->position().x &&
            point.x < c->position().x + c->size().x && point.y >= c->position().y &&
            point.y < c->position().y + c->size().y)
            return true;
    }
    return false;
}

TEST(TrackViewDrawing, NothingTheMapDrawsCrossesTheLegend)
{
    platform::use_fixed_metric_fonts(true);
    int screens_run = 0;
    for (const char* device : screens) {
        if (!app_test::runs_as(device))
            continue;
        ++screens_run;
        SCOPED_TRACE(device);
        ViewScreen screen(device);
        FormView& view = screen.open(
            raster(), {{0, mark_kind_track_begin, true}, {20, mark_kind_pushpin, true}});
        ASSERT_TRUE(view.compute_with_progress());
        ASSERT_TRUE(view.levels().is_visible());
        // Zoomed in once, the raster runs past every edge of the map.
        view.on_click_broadcast(view.zoom_in_button(), vestro::ClickInfo{});
        vestro::Point position;
        vestro::Size size;
        legend_box(view.track_panel().panel_container(), position, size);
        const platform::Surface over_track = screen.shot();
        view.map().set_visible(false);
        const platform::Surface over_ground = screen.shot();
        EXPECT_EQ(screen.differing(over_track, over_ground, position, size), 0);
        // The raster covers the map: what the map shows lies beside the legend.
        const vestro::Control& map = view.map();
        EXPECT_GT(screen.differing(over_track, over_ground, map.position(), map.size()), 0);
    }
    EXPECT_EQ(screens_run, 3);
    platform::use_fixed_metric_fonts(false);
}

// Where the first lap is what the user chose, its own colour shows where the second lap runs
// over the same ground: the kept stretch (after "Keep_selection") and the stretch being selected.
TEST(TrackViewDrawing, WhatTheUserChoseIsDrawnOverTheRunsOnTheSameGround)
{
    struct Case {
        const char* name;
        bool keep;
    };
    const Case cases[] = {{"the kept stretch", true}, {"the stretch being selected", false}};
    int screens_run = 0;
    for (const char* device : screens) {
        if (!app_test::runs_as(device))
            continue;
        ++screens_run;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(device) + ", " + c.name);
            ViewScreen screen(device);
            FormView& view = screen.open(
                two_laps(), {{0, mark_kind_track_begin, true}, {16, mark_kind_pass, false}});
            ASSERT_TRUE(view.compute_with_progress());
            view.on_menu_item_click_broadcast(u"Points");
            view.points_panel().set_selected(0);
            view.on_menu_item_click_broadcast(u"Start_selection");
            view.points_panel().set_selected(1);
            if (c.keep) {
                view.on_menu_item_click_broadcast(u"Keep_selection");
                ASSERT_EQ(view.selection_start(), -1);
            }
            const platform::Surface shot = screen.shot();
            const ControlTrack& map = view.map();
            const auto& points = map.points;
            int seen = 0;
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                if (points[i].index >= 15 || !points[i].joined ||
                    points[i + 1].index != points[i].index + 1)
                    continue;
                // The middle of the segment, away from the pointer on the lap's start.
                const double x = (points[i].x + points[i + 1].x) / 2.0;
                const double y = (points[i].y + points[i + 1].y) / 2.0;
                const int px = map.position().x + static_cast<int>(map.size().x / 2.0 + x);
                const int py = map.position().y + static_cast<int>(map.size().y / 2.0 - y);
                if (std::abs(x) > map.size().x / 2 - 4 || std::abs(y) > map.size().y / 2 - 4 ||
                    std::hypot(x, y) < 16.0 || over_map(view, vestro::Point{px, py}))
                    continue;
                ++seen;
                const vestro::Color& colour =
                    map.colours[points[i].style.colour % map.colours.size()];
                EXPECT_EQ(screen.pixel(shot, px, py), rgb(colour)) << "point " << points[i].index;
            }
            EXPECT_GT(seen, 0) << "no segment of the first lap in sight";
        }
    }
    EXPECT_EQ(screens_run, 3);
}

// Two items that differ only in their times look different however long the note before them.
TEST(TrackViewDrawing, APointsItemTooLongForItsPlaceKeepsItsTimeInSight)
{
    const std::u16string note = u"The old stone hut with a red door below the second lift";
    int screens_run = 0;
    for (const char* device : screens) {
        if (!app_test::runs_as(device))
            continue;
        ++screens_run;
        SCOPED_TRACE(device);
        ViewScreen screen(device);
        FormView& view = screen.open(
            two_laps(), {{0, mark_kind_track_begin, true}, {16, mark_kind_pushpin, true, note}});
        view.show_points_panel(true);
        vestro::ControlCyclobox& list = view.points_panel();
        const vestro::Control& item = list.item_button();
        const auto shown = [&](const std::u16string& text) {
            list.items = {text};
            list.set_selected(0);
            list.update_selection();
            return screen.shot();
        };
        const platform::Surface morning = shown(note + u" 10:05:00");
        const platform::Surface evening = shown(note + u" 17:48:33");
        EXPECT_GT(screen.differing(morning, evening, item.position(), item.size()), 0);
    }
    EXPECT_EQ(screens_run, 3);
}

} // namespace
