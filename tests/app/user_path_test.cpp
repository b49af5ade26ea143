// The way to a recorded day's statistics as a user takes it: the staged Marvento in a real SDL2
// window of a virtual X server, on the Pocket PC and on the Smartphone, fed by nmea-replay with
// a short ski day and driven only by xdotool. The menu's "Tracks..." opens the track list with
// today's track, Select shows it in the track view, its menu's "Statistics" the table; the
// "Close" soft keys lead back to the view, the list and the main form, and the menu's Exit
// ends the program with today's archive, which ogr2ogr reads with every recorded point.
//
// The list, the view and the table are compared with golden pictures of the work area (the
// device screen between the shell's bands, which belong to the shell), taken again until they
// match: the window shows what the program drew a moment after it drew it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "gps/track/track_point_record.h"
#include "platform/device/device_profile.h"
#include "platform/window/screen_band.h"
#include "tests/app/support/program_window.h"
#include "tests/app/support/shifted_log.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/log_reader.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/xvfb_server.h"
#include "tests/ui/support/golden.h"

namespace {

using app_test::xdotool;
using test_support::occurrences;
using test_support::ProgramFolder;
using test_support::ProgramRun;
using test_support::ScratchFolder;
using test_support::wait_for;

namespace fs = std::filesystem;

// Up a lift, a stop at the top, down a run: every kind of statistics row gets a value.
constexpr const char* ski_day_plan = "stand 5\nlift 600 150 60\nstand 5\nslope 500 120 30\n"
                                     "stand 5\n";
// The day is skied today, at 22:00 UTC: a recorder takes only fixes within a day of its clock.
std::string ski_day_start()
{
    return app_test::today_text() + "T22:00:00Z";
}
std::string ski_day_archive()
{
    return app_test::today_text() + ".kmz";
}
constexpr int ski_day_fixes = 106;

// The receiver answers at the saved speed only, so the day starts once the recorder listens.
constexpr const char* saved_baud_rate = "4800";

// How many times a line of the log shows, as the program's steps show them there.
const std::string modal_loop_entered = " Form::do_modal: 3";
const std::string form_closed = " WM_CLOSE received";
const std::string main_menu_opened = "FormMain::before_menu_popup_broadcast";
const std::string view_menu_opened = "FormView::before_menu_popup_broadcast";

class UserPath : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!on_path("Xvfb") || !on_path("import") || !on_path("xdotool") || !on_path("ogr2ogr"))
            GTEST_SKIP() << "needs Xvfb, xdotool, ImageMagick's import and ogr2ogr";
        device_ = *platform::parse_device_profile(GetParam());
        band_ = platform::shell_band_height(device_);
    }

    std::string log() const { return folder_.log(); }
    std::size_t count(const std::string& label) const { return occurrences(log(), label); }

    // Presses the key and waits until the log shows the label once more.
    ::testing::AssertionResult press(const std::string& key, const std::string& label)
    {
        const std::size_t before = count(label);
        if (!xdotool("key " + key))
            return ::testing::AssertionFailure() << "xdotool could not press " << key;
        if (!wait_for([&] { return count(label) > before; }, std::chrono::seconds(30)))
            return ::testing::AssertionFailure() << key << " did not lead to" << label;
        return ::testing::AssertionSuccess();
    }

    // A soft key's menu, then its first entry, ready as the menu opens.
    ::testing::AssertionResult choose_first(const std::string& soft_key, const std::string& opened,
                                            const std::string& label)
    {
        const ::testing::AssertionResult menu = press(soft_key, opened);
        if (!menu)
            return menu;
        return press("Return", label);
    }

    // The work area of the window, which shows the form; empty when no shot could be taken.
    platform::Surface work_area()
    {
        const platform::Surface screen = app_test::window_screen(
            origin_, {device_.screen_width, device_.screen_height}, scratch_.file("shot.png"));
        if (screen.empty())
            return screen;
        return part_of(screen, 0, band_, screen.width(), screen.height() - 2 * band_);
    }

    // Compares the work area with the golden picture until they match or a while has passed;
    // when the goldens are written, the picture once it stays the same.
    void expect_shows(const std::string& form)
    {
        std::string device = GetParam();
        device.replace(device.find(':'), 1, "_");
        const std::string name = "user_path_" + form + "_" + device + ".png";
        expect_matches_golden(app_test::shown_as_golden([&] { return work_area(); }, name), name);
    }

    // The registry of the run: the log on, the replay's terminal as the saved receiver.
    void save_receiver(const std::string& port) const
    {
        ScratchFolder::write_file(registry_.path(),
                                  "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000001\n"
                                  "[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]\n\"port\"=\"" +
                                      port + "\"\n\"baudrate\"=dword:000012c0\n");
    }

    fs::path documents() const { return test_support::home_folder() / "Documents" / "Marvento"; }

    platform::DeviceProfile device_;
    int band_ = 0;
    std::pair<int, int> origin_{-1, -1};
    test_support::IsolatedRegistry registry_;
    ProgramFolder folder_;
    ScratchFolder scratch_;
};

TEST_P(UserPath, FromTheMenuToTheStatisticsAndBackThenExit)
{
    const VirtualDisplay display;
    ASSERT_TRUE(display.server.running());
    const test_support::ScopedEnvironment edition("MARVENTO_DEVICE", GetParam());
    const test_support::ScopedEnvironment fonts("MARVENTO_FONTS", "fixed");
    const test_support::ScopedEnvironment zone("TZ", "UTC");

    ScratchFolder::write_file(scratch_.file("plan.txt"), ski_day_plan);
    const std::string day = scratch_.file("day.nmea").string();
    const std::string write_day = MARVENTO_BINARY_DIR "/tools/ski-day '" + day + "' --plan '" +
                                  scratch_.file("plan.txt").string() + "' --start " +
                                  ski_day_start();
    ASSERT_EQ(std::system(write_day.c_str()), 0);
    test_support::ReplayPeer receiver(day, {"--pace", "50", "--baud", saved_baud_rate});
    ASSERT_FALSE(receiver.path().empty());
    save_receiver(receiver.path());
    fs::remove_all(documents());

    ProgramRun run(folder_.program(), {});
    // The whole day was read once the replay's end closed the port.
    ASSERT_TRUE(wait_for([&] { return log().find(" switch_off") != std::string::npos; }))
        << run.error_output();
    origin_ = app_test::window_origin();
    ASSERT_GE(origin_.first, 0);
    // The keyboard follows the pointer on a server without a window manager.
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(origin_.first + device_.screen_width / 2) +
                        " " + std::to_string(origin_.second + device_.screen_height / 2)));

    // The menu soft key, then its first entry: "Tracks...".
    ASSERT_TRUE(choose_first("F2", main_menu_opened, modal_loop_entered));
    expect_shows("list");
    // Select is the list's right soft key; the view opens once its statistics are computed.
    ASSERT_TRUE(press("F2", modal_loop_entered));
    expect_shows("view");
    ASSERT_TRUE(choose_first("F2", view_menu_opened, modal_loop_entered));
    expect_shows("statistics");

    // Close, the left soft key of each form: the table, then the view, then the list.
    ASSERT_TRUE(press("F1", form_closed));
    expect_shows("view");
    ASSERT_TRUE(press("F1", form_closed));
    ASSERT_TRUE(press("F1", form_closed));
    EXPECT_EQ(count(modal_loop_entered), 4u) << "nothing opened on the way back";

    // Exit, the main menu's last entry.
    ASSERT_TRUE(press("F2", main_menu_opened));
    ASSERT_TRUE(xdotool("key Up Return"));
    EXPECT_EQ(run.wait(std::chrono::seconds(30)), 0);

    const std::string exported = app_test::read_back(documents() / ski_day_archive());
    const std::size_t line = exported.find("\"LineString\"");
    ASSERT_NE(line, std::string::npos) << exported;
    const std::string coordinates = exported.substr(line, exported.find("}", line) - line);
    // Every point of today's level 0; the recorder refuses only the fixes whose jump in speed
    // is not plausible (the starts of the lift and the run).
    const std::uintmax_t recorded =
        fs::file_size(folder_.path() / "tracks" / "today" / "track.0") / TrackPointRecord::kSize;
    EXPECT_GE(recorded, static_cast<std::uintmax_t>(ski_day_fixes - 4));
    EXPECT_EQ(occurrences(coordinates, "[ 7.5, "), recorded) << coordinates;
}

INSTANTIATE_TEST_SUITE_P(Editions, UserPath,
                         testing::Values("pocketpc:240x320", "smartphone:176x220"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 'p' ? "PocketPC" : "Smartphone");
                         });

} // namespace
