// Where every sub-menu of the program opens, on the six screens of the two editions: the main
// menu's Recording and Settings, Settings' Units and Language, and the track view's Selection,
// each opened by the keys as the user opens it. A sub-menu lies right of its parent when it fits,
// else left of it; where neither side has room it overlaps the parent by the least amount; the
// check mark and label of the entry that opened it stay in sight; it opens level with that entry
// unless the screen's bottom or the entry's label moves it; and it stays on the screen, off the
// menu bar's band. Lying over an outer level, it leaves none of that level's arrows beside its
// entries. A process keeps its first edition, so each run skips the other's screens.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/forms/form_view.h"
#include "gps/geo/geodesy.h"
#include "platform/device/device_profile.h"
#include "platform/font/font_engine.h"
#include "platform/gdi/draw_text.h"
#include "platform/window/screen_band.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"
#include "tests/app/support/edition.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/ui/support/menu_fixture.h"

namespace {

using platform::Rect;

// The open levels of the popup menu, outermost first.
std::vector<Rect> open_levels()
{
    std::vector<Rect> levels;
    for (platform::WindowHandle w : platform::top_level_windows())
        if (platform::get_class_name(w) == u"MarventoShellMenu" && platform::is_window_visible(w))
            levels.insert(levels.begin(), platform::get_window_rect(w));
    return levels;
}

bool overlaps(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// One sub-menu to open: the path of entry positions from the top menu (no separator before
// any of them), the label of its last entry, and the keys that open it.
struct Path {
    std::vector<int> positions;
    std::u16string label;
};

std::string keys_of(const Path& path)
{
    std::string keys;
    for (int position : path.positions)
        keys += std::string(position, 'D') + "R";
    return keys;
}

class SubMenuPlace : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        platform::use_fixed_metric_fonts(true);
        if (!app_test::runs_as(GetParam()))
            GTEST_SKIP() << "another edition";
        sandbox_ = std::make_unique<app_test::MainFormSandbox>(GetParam());
        platform::set_input_poll([this] { sandbox_->clock().advance(1); }, 1);
    }
    void TearDown() override
    {
        platform::set_input_poll({}, 1);
        sandbox_.reset();
        platform::use_fixed_metric_fonts(false);
    }

    // Opens the menu of the active form by its soft key, walks the path by keys and checks
    // the last sub-menu against its parent; the soft key closes everything again.
    void expect_placed(const Path& path)
    {
        SCOPED_TRACE(keys_of(path));
        platform::HeadlessDisplay& display = sandbox_->display();
        std::vector<Rect> levels;
        driver_.arm([&] {
            for (char key : keys_of(path))
                display.press_key(key == 'D' ? platform::VK_DOWN : platform::VK_RIGHT);
            driver_.arm([&] {
                levels = open_levels();
                display.press_key(platform::VK_F2);
            });
        });
        display.press_key(platform::VK_F2);
        wait_until([&] { return driver_.done() && open_levels().empty(); });
        ASSERT_EQ(levels.size(), path.positions.size() + 1);
        check(levels[levels.size() - 2], path.positions.back(), path.label, levels.back());
        for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
            const Rect& under = levels[i];
            const Rect& sub = levels.back();
            EXPECT_FALSE(overlaps(sub, under) && sub.right < under.right)
                << "the arrows of level " << i << " show beside the sub-menu's entries";
        }
    }

    void check(const Rect& parent, int position, const std::u16string& label, const Rect& sub)
    {
        const platform::Point screen = platform::get_screen_size();
        const int scale = screen.x >= 480 ? 2 : 1;
        const int bottom = screen.y - platform::shell_band_height();
        const int width = sub.width();
        const int entry_height = 25 * scale;
        const Rect entry{parent.left + 1, parent.top + 1 + position * entry_height,
                         parent.right - 1, parent.top + 1 + (position + 1) * entry_height};
        platform::LogicalFont logical;
        logical.height = -13 * scale;
        logical.face = u"Tahoma";
        const platform::FontHandle font = platform::create_font(logical);
        const Rect shown{entry.left, entry.top,
                         entry.left + 18 * scale + platform::text_advance(font, label),
                         entry.bottom};
        platform::delete_font(font);

        EXPECT_GE(sub.left, 0);
        EXPECT_LE(sub.right, screen.x);
        EXPECT_GE(sub.top, 0);
        EXPECT_LE(sub.bottom, bottom) << "over the menu bar's band";
        if (parent.right + width <= screen.x) {
            EXPECT_EQ(sub.left, parent.right) << "right of the parent";
        } else if (parent.left - width >= 0) {
            EXPECT_EQ(sub.right, parent.left) << "left of the parent";
        } else {
            const int least = std::min(parent.right - (screen.x - width), width - parent.left);
            EXPECT_EQ(std::min(sub.right, parent.right) - std::max(sub.left, parent.left), least)
                << "overlaps the parent by the least amount";
        }
        EXPECT_FALSE(overlaps(sub, shown)) << "the entry's label is hidden";
        const bool off_the_entry = sub.bottom == entry.top || sub.top == entry.bottom;
        if (!off_the_entry && sub.bottom != bottom) {
            EXPECT_EQ(sub.top, entry.top - 1) << "level with its entry";
        }
    }

    std::unique_ptr<app_test::MainFormSandbox> sandbox_;
    MenuDriver driver_;
};

// The main menu: Tracks, Recording, GPS receiver, Settings, Exit; Settings: Units, Language,
// Help, About.
TEST_P(SubMenuPlace, TheMainMenusSubMenus)
{
    sandbox_->open_form();
    vestro::MenuItem menu(u"Menu", u"");
    sandbox_->form().before_menu_popup_broadcast(menu);
    const vestro::MenuItem& settings = menu.sub_items[3];
    for (const Path& path :
         {Path{{1}, menu.sub_items[1].text}, Path{{3}, settings.text},
          Path{{3, 0}, settings.sub_items[0].text}, Path{{3, 1}, settings.sub_items[1].text}})
        expect_placed(path);
}

// Point i of a loop of 300 m radius, one a second.
gps::Point loop_point(int i)
{
    const double angle = i * 2.0 * M_PI / 400.0;
    gps::Point point;
    point.latitude = 46.0 + 300.0 * std::sin(angle) / gps::metres_per_degree_latitude;
    point.longitude =
        7.0 + 300.0 * std::cos(angle) /
                  (gps::metres_per_degree_longitude * std::cos(46.0 * gps::radians_per_degree));
    point.altitude = 1500.0;
    point.speed = 3.0;
    DateTime::Calendar calendar;
    calendar.year = 2009;
    calendar.month = 1;
    calendar.day = 5;
    calendar.hour = 10;
    point.time = DateTime::from_ticks(DateTime::from_calendar(calendar).ticks() +
                                      static_cast<std::uint64_t>(i) * DateTime::ticks_per_second);
    point.satellites = 7;
    point.hdop = 1.0;
    return point;
}

// The track view with its points list shown: Points, Show marks, Selection.
TEST_P(SubMenuPlace, TheTrackViewsSelection)
{
    const auto base = sandbox_->folders().app() / "view" / "track";
    std::filesystem::create_directories(base.parent_path());
    StoredTrack track(base.u16string());
    for (int i = 0; i < 300; ++i)
        track.track.append(loop_point(i), false);
    track.date = to_local_time(loop_point(0).time);
    track.marks.emplace_back(u"", 0, mark_kind_track_begin, 0.0, true);
    track.marks.emplace_back(u"", 150, mark_kind_pushpin, 0.0, true);
    FormView view(nullptr, sandbox_->document().main_skin, &track);
    view.set_active(true);
    view.on_menu_item_click_broadcast(u"Points");
    sandbox_->pump();
    vestro::MenuItem menu(u"Menu", u"");
    view.before_menu_popup_broadcast(menu);
    ASSERT_EQ(menu.sub_items[2].id, u"Selection");
    expect_placed(Path{{2}, menu.sub_items[2].text});
}

INSTANTIATE_TEST_SUITE_P(Screens, SubMenuPlace,
                         testing::Values("pocketpc:240x320", "pocketpc:480x640", "pocketpc:320x240",
                                         "smartphone:176x220", "smartphone:240x320",
                                         "smartphone:320x240"));

} // namespace
