// The main program as the user meets it: the staged Marvento run as a real process on the
// headless display, in a program folder of the test's own, fed by nmea-replay on a
// pseudo-terminal registered as the saved receiver.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/zip/zip_writer.h"
#include "gps/track/track.h"
#include "platform/image/png_decoder.h"
#include "platform/text/utf8.h"
#include "platform/window/window.h"
#include "tests/app/support/log_fixes.h"
#include "tests/app/support/program_window.h"
#include "tests/app/support/shifted_log.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/log_reader.h"
#include "tests/support/peer_command.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/xvfb_server.h"
#include "tests/ui/support/golden.h"

namespace {

using app_test::read_back;
using app_test::window_origin;
using app_test::xdotool;
using test_support::occurrences;
using test_support::ProgramFolder;
using test_support::ProgramRun;
using test_support::wait_for;

namespace fs = std::filesystem;

const std::u16string main_class = u"VestroClass_Marvento";

// The positions of the labels in the log, in the order given; npos for one that is missing.
std::vector<std::size_t> positions(const std::string& log, const std::vector<std::string>& labels)
{
    std::vector<std::size_t> found;
    for (const std::string& label : labels)
        found.push_back(log.find(label));
    return found;
}

const std::vector<std::string> step_labels = {
    "load start: ", " load0: ", " load1: ", " load2: ", " load3: ",
    " load4: ",     " load5: ", " load6: ", " load7: ", " load total: "};

class Program : public testing::Test {
protected:
    // The log switched on and, when port is not empty, a saved receiver on it.
    void write_registry(const std::string& port) const
    {
        std::string text = "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000001\n";
        if (!port.empty())
            text += "[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]\n\"port\"=\"" + port +
                    "\"\n\"baudrate\"=dword:000012c0\n";
        test_support::ScratchFolder::write_file(registry_.path(), text);
    }

    bool main_window_exists() const { return platform::find_window(main_class) != 0; }

    fs::path documents() const { return test_support::home_folder() / "Documents" / "Marvento"; }

    // The program's window, with the pointer over it: the keyboard follows the pointer on a
    // server without a window manager. Its origin, (-1, -1) when it was not found.
    static std::pair<int, int> point_at_window()
    {
        const std::pair<int, int> origin = window_origin();
        if (origin.first < 0 || !xdotool("mousemove " + std::to_string(origin.first + 20) + " " +
                                         std::to_string(origin.second + 60)))
            return {-1, -1};
        return origin;
    }

    // An archive in the track list that holds no track: selecting it warns in a box.
    fs::path archive_without_track() const { return documents() / "2020-01-01.kmz"; }
    void write_archive_without_track() const
    {
        fs::create_directories(documents());
        ZipWriter zip(archive_without_track().u16string());
        ASSERT_TRUE(zip.add_bytes(u"doc.kml", "<kml><Document/></kml>"));
        ASSERT_TRUE(zip.close());
    }

    test_support::IsolatedRegistry registry_;
    test_support::ScopedEnvironment display_{"MARVENTO_DISPLAY", "headless"};
    ProgramFolder folder_;
};

TEST_F(Program, LogsEveryStepInOrderAndExportsTodaysTrackWhenInterrupted)
{
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now"});
    ASSERT_FALSE(receiver.path().empty());
    write_registry(receiver.path());
    fs::remove_all(documents());

    ProgramRun run(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] { return folder_.log().find(" load total: ") != std::string::npos; }));
    const std::string marks = (folder_.path() / "tracks" / "today" / "track.xml").string();
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(marks).find("date=") != std::string::npos;
    })) << "a fix was recorded";
    // The signals after the first, as an impatient user's, do not cut the export short.
    for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGTERM})
        run.signal(number);
    EXPECT_EQ(run.wait(), 0);

    const std::string log = folder_.log();
    const std::vector<std::size_t> at = positions(log, step_labels);
    for (std::size_t i = 0; i < at.size(); ++i) {
        ASSERT_NE(at[i], std::string::npos) << step_labels[i];
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]) << step_labels[i];
        }
    }
    EXPECT_TRUE(
        std::regex_search(log, std::regex("load start: -?[0-9]+ load0: [0-9]+\\.[0-9]{6}\n")));
    EXPECT_TRUE(std::regex_search(log, std::regex(" load total: [0-9]+\\.[0-9]{6}\n")));

    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(documents()))
        archives.push_back(entry.path());
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_TRUE(std::regex_match(archives[0].filename().string(),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}\\.kmz")));
    int status = -1;
    const std::string read_back =
        peer::output_of("ogrinfo -ro -al " + archives[0].string() + " 2>&1", status);
    EXPECT_EQ(status, 0) << read_back;
    EXPECT_NE(read_back.find("LINESTRING"), std::string::npos) << read_back;
}

// The number of distinct colours in the screenshot file; 0 when it does not decode.
std::size_t colours_in(const fs::path& png)
{
    const std::string bytes = test_support::ScratchFolder::read_file(png);
    const platform::DecodedImage image =
        platform::decode_png(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!image.ok())
        return 0;
    std::set<std::uint32_t> colours;
    for (int y = 0; y < image.surface.height(); ++y)
        for (int x = 0; x < image.surface.width(); ++x)
            colours.insert(image.surface.pixel(x, y) & 0xFFFFFFu);
    return colours.size();
}

// In a real SDL2 window of a virtual X server, as a desktop user starts it: the screen is drawn
// (the screenshot is kept beside the build's test data); a pushpin is set by taps with its note
// typed by keys, and the menu's Exit ends the program with today's track exported, pushpin and
// note included; a second start, ended by SIGTERM, exports them again.
TEST_F(Program, RunsInARealWindowUnderAVirtualXServer)
{
    if (!on_path("Xvfb") || !on_path("import") || !on_path("xdotool"))
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
    const VirtualDisplay display;
    ASSERT_TRUE(display.server.running());
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now", "--loop"});
    write_registry(receiver.path());
    fs::remove_all(documents());
    const std::string marks = (folder_.path() / "tracks" / "today" / "track.xml").string();
    const std::string note = "Summit cairn";
    {
        ProgramRun run(folder_.program(), {});
        ASSERT_TRUE(wait_for([&] {
            return test_support::ScratchFolder::read_file(marks).find("date=") != std::string::npos;
        })) << run.error_output();
        const fs::path shot =
            fs::path(MARVENTO_BINARY_DIR) / "tests/data/marvento_xvfb_240x320.png";
        fs::create_directories(shot.parent_path());
        // The window shows the form once SDL presented its first frame: more than a few
        // colours.
        EXPECT_TRUE(wait_for([&] {
            const std::string command = "import -display " + display.server.name() +
                                        " -window root " + shot.string() + " 2>/dev/null";
            return std::system(command.c_str()) == 0 && colours_in(shot) > 8;
        })) << shot;

        // A tap at a point of the screen.
        const std::pair<int, int> origin = window_origin();
        const int left = origin.first;
        const int top = origin.second;
        ASSERT_GE(left, 0);
        const auto tap = [&](int x, int y) {
            return xdotool("mousemove " + std::to_string(left + x) + " " + std::to_string(top + y) +
                           " click 1");
        };
        // The pushpin button at the top right of the form, below the 26-pixel title band; the
        // keyboard follows the pointer on a server without a window manager.
        ASSERT_TRUE(tap(218, 44));
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), " Form::do_modal: 3") == 2; }))
            << "the note opened";
        ASSERT_TRUE(xdotool("type --delay 20 '" + note + "'"));
        // OK of the note, centred over the main form: its left button, as the left soft key.
        ASSERT_TRUE(tap(68, 194));
        ASSERT_TRUE(wait_for([&] {
            return test_support::ScratchFolder::read_file(marks).find(note) != std::string::npos;
        })) << test_support::ScratchFolder::read_file(marks);

        // The Menu soft key at the right of the bar, then its last entry.
        const std::string menu_opened = "FormMain::before_menu_popup_broadcast";
        const std::size_t menus = occurrences(folder_.log(), menu_opened);
        ASSERT_TRUE(tap(180, 307));
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), menu_opened) > menus; }));
        ASSERT_TRUE(xdotool("key Up Return"));
        EXPECT_EQ(run.wait(), 0);
    }
    ASSERT_FALSE(fs::is_empty(documents()));
    // The pushpin's placemark is named by its note, then its time.
    const std::string pushpin = "\"Name\": \"" + note + " ";
    const std::string exported = read_back(fs::directory_iterator(documents())->path());
    EXPECT_NE(exported.find(pushpin), std::string::npos) << exported;
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;

    fs::remove_all(documents());
    ProgramRun again(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] { return main_window_exists(); }));
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0);
    ASSERT_FALSE(fs::is_empty(documents()));
    EXPECT_NE(read_back(fs::directory_iterator(documents())->path()).find(pushpin),
              std::string::npos);
}

// The menu's Exit in a real window while the documents folder refuses the archive (its
// "Marvento" folder's place is taken by a file): a box tells the user before the program ends
// (the screenshot is kept beside the build's test data); its OK ends the program, and today's
// track stays for the next start.
TEST_F(Program, TheMenusExitTellsInABoxThatTheArchiveWasNotWritten)
{
    if (!on_path("Xvfb") || !on_path("import") || !on_path("xdotool"))
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
    const VirtualDisplay display;
    ASSERT_TRUE(display.server.running());
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now", "--loop"});
    write_registry(receiver.path());
    fs::remove_all(documents());
    test_support::ScratchFolder::write_file(documents(), "a file where the folder should be");
    const fs::path today = folder_.path() / "tracks" / "today";

    ProgramRun run(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(today / "track.xml").find("date=") !=
               std::string::npos;
    })) << run.error_output();
    const fs::path shot = fs::path(MARVENTO_BINARY_DIR) / "tests/data/marvento_xvfb_exit_box.png";
    fs::create_directories(shot.parent_path());
    // The window shows the form once SDL presented its first frame: more than a few colours.
    ASSERT_TRUE(wait_for([&] {
        const std::string command = "import -display " + display.server.name() + " -window root " +
                                    shot.string() + " 2>/dev/null";
        return std::system(command.c_str()) == 0 && colours_in(shot) > 8;
    }));
    const std::pair<int, int> origin = point_at_window();
    ASSERT_GE(origin.first, 0);
    const auto tap = [&](int x, int y) {
        return xdotool("mousemove " + std::to_string(origin.first + x) + " " +
                       std::to_string(origin.second + y) + " click 1");
    };
    const std::string menu_opened = "FormMain::before_menu_popup_broadcast";
    const std::size_t menus = occurrences(folder_.log(), menu_opened);
    ASSERT_TRUE(tap(180, 307));
    ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), menu_opened) > menus; }));
    ASSERT_TRUE(xdotool("key Up Return"));
    ASSERT_TRUE(wait_for([&] {
        return folder_.log().find("the user is told") != std::string::npos;
    })) << folder_.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(app_test::window_screen(origin, {240, 320}, shot).empty());
    EXPECT_FALSE(run.wait(std::chrono::seconds(1))) << "the box waits for its answer";
    // The box's OK, in the middle of the screen.
    ASSERT_TRUE(tap(120, 200));
    EXPECT_EQ(run.wait(std::chrono::seconds(10)), 0);
    EXPECT_GT(fs::file_size(today / "track.0"), 0u);
    fs::remove(documents());
}

// What the user does before the signal: keys typed into the window, then, unless the label is
// empty, a wait until the log holds the label once more than before the keys.
struct UserStep {
    std::string keys;
    std::string label;
};

// A signal ends the program whatever it shows, in a real window driven by keys: the main menu's
// popup (both editions), a platform message box, a dialog (a FormMessage question, the pushpin
// note), and the soft-key press still queued when the signal closes the pushpin note, which
// opens nothing any more. Each run ends within 10 s with today's track exported.
TEST_F(Program, ASignalEndsTheProgramWithAMenuABoxOrADialogOpen)
{
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs Xvfb, xdotool and ogr2ogr";
    const VirtualDisplay display;
    ASSERT_TRUE(display.server.running());
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now", "--loop"});
    write_registry(receiver.path());
    const std::string marks = (folder_.path() / "tracks" / "today" / "track.xml").string();
    const fs::path no_track = archive_without_track();

    const std::string smartphone = "smartphone:176x220";
    const std::string menu_opened = "FormMain::before_menu_popup_broadcast";
    const std::string form_opened = " Form::do_modal: 3";
    const UserStep open_menu{"F2", menu_opened};
    // Analyse, the menu's first entry, ready as the menu opens, opens the track list; today's
    // track is its first row.
    const UserStep open_list{"Return", form_opened};
    struct Case {
        const char* what;
        std::string device;
        std::vector<UserStep> steps;
    } cases[] = {
        {"the main menu, Pocket PC", "pocketpc:240x320", {open_menu}},
        {"the main menu, Smartphone", smartphone, {open_menu}},
        {"menu, back, the note, back",
         smartphone,
         {open_menu, {"Escape", ""}, {"F1", form_opened}, {"Escape", ""}}},
        {"the Bad_track box", smartphone, {open_menu, open_list, {"Down F2", "not opened"}}},
        {"the delete question",
         smartphone,
         {open_menu, open_list, {"Down Return", ""}, {"Up Return", form_opened}}},
        {"the pushpin note", smartphone, {{"F1", form_opened}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(documents());
        ASSERT_NO_FATAL_FAILURE(write_archive_without_track());
        test_support::ScopedEnvironment device("MARVENTO_DEVICE", c.device);
        ProgramRun run(folder_.program(), {});
        ASSERT_TRUE(wait_for([&] {
            return test_support::ScratchFolder::read_file(marks).find("date=") != std::string::npos;
        })) << run.error_output();
        ASSERT_GE(point_at_window().first, 0);
        for (const UserStep& step : c.steps) {
            const std::size_t before = occurrences(folder_.log(), step.label);
            ASSERT_TRUE(xdotool("key --delay 100 " + step.keys));
            if (step.label.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            else
                ASSERT_TRUE(wait_for([&] {
                    return occurrences(folder_.log(), step.label) > before;
                })) << step.keys
                    << " did not reach: " << step.label;
        }
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(std::chrono::seconds(10)), 0);
        std::string exported;
        for (const auto& entry : fs::directory_iterator(documents()))
            if (entry.path() != no_track)
                exported = read_back(entry.path());
        EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
    }
    // The later tests find today's archive alone.
    fs::remove(no_track);
}

// The Smartphone's keys in a real window, driven by xdotool alone: Menu, then the action key,
// opens the track list; Select on the archive without a track gives the "Bad_track" box, whose
// OK is its own soft key in the bottom band; Back answers it, the list is in front again with
// its own soft keys, and its Close works. SIGTERM then ends the program with today's track
// exported.
TEST_F(Program, TheSmartphonesKeysOpenTheListAndAnswerItsBox)
{
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs Xvfb, xdotool, ImageMagick's import and ogr2ogr";
    const VirtualDisplay display;
    ASSERT_TRUE(display.server.running());
    const test_support::ScopedEnvironment device("MARVENTO_DEVICE", "smartphone:176x220");
    const test_support::ScopedEnvironment fonts("MARVENTO_FONTS", "fixed");
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now", "--loop"});
    write_registry(receiver.path());
    fs::remove_all(documents());
    ASSERT_NO_FATAL_FAILURE(write_archive_without_track());
    const std::string marks = (folder_.path() / "tracks" / "today" / "track.xml").string();

    ProgramRun run(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(marks).find("date=") != std::string::npos;
    })) << run.error_output();
    const std::pair<int, int> origin = point_at_window();
    ASSERT_GE(origin.first, 0);
    const auto press = [&](const std::string& keys, const std::string& label) {
        const std::size_t before = occurrences(folder_.log(), label);
        return xdotool("key --delay 100 " + keys) &&
               wait_for([&] { return occurrences(folder_.log(), label) > before; });
    };
    const test_support::ScratchFolder shots;
    // The bottom band of the 176x220 screen, 20 high.
    const auto band = [&] {
        const platform::Surface screen =
            app_test::window_screen(origin, {176, 220}, shots.file("shot.png"));
        return screen.empty() ? screen : part_of(screen, 0, 200, 176, 20);
    };
    const auto expect_band = [&](const std::string& name) {
        expect_matches_golden(app_test::shown_as_golden(band, name), name);
    };

    ASSERT_TRUE(press("F2", "FormMain::before_menu_popup_broadcast"));
    ASSERT_TRUE(press("Return", " Form::do_modal: 3")) << "Menu, then Return, opens the list";
    expect_band("soft_keys_track_list_smartphone_176x220.png");
    ASSERT_TRUE(press("Down F2", "not opened"));
    expect_band("soft_keys_bad_track_box_smartphone_176x220.png");
    ASSERT_TRUE(xdotool("key Escape"));
    expect_band("soft_keys_track_list_smartphone_176x220.png");
    const std::size_t forms = occurrences(folder_.log(), " Form::do_modal: 3");
    ASSERT_TRUE(press("F1", " WM_CLOSE received")) << "the list's Close";
    EXPECT_EQ(occurrences(folder_.log(), " Form::do_modal: 3"), forms);

    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(std::chrono::seconds(10)), 0);
    std::string exported;
    for (const auto& entry : fs::directory_iterator(documents()))
        if (entry.path() != archive_without_track())
            exported = read_back(entry.path());
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
    fs::remove(archive_without_track());
}

// The highlighted entries of the open menus, one box per level: the shell marks the entry of
// each open level, and nothing else on the screen has its colour.
std::vector<platform::Rect> highlighted_entries(const platform::Surface& screen)
{
    constexpr std::uint32_t highlight = 0x243340;
    std::vector<platform::Rect> boxes;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            if ((screen.pixel(x, y) & 0xFFFFFFu) != highlight)
                continue;
            auto box = std::find_if(boxes.begin(), boxes.end(), [&](const platform::Rect& b) {
                return x >= b.left - 1 && x <= b.right && y >= b.top && y <= b.bottom;
            });
            if (box == boxes.end())
                boxes.push_back(platform::Rect{x, y, x + 1, y + 1});
            else
                *box = platform::Rect{std::min(box->left, x), box->top, std::max(box->right, x + 1),
                                      std::max(box->bottom, y + 1)};
        }
    return boxes;
}

// The menus in a real window, driven by xdotool alone, on both editions: Menu, then Settings and
// its Units, show three levels, the Units entry in sight beside its sub-menu; Back (Escape) then
// closes one level at a time, and the action key afterwards opens nothing. SIGTERM then ends the
// program with today's track exported. The screenshot of the open Units menu is kept beside the
// build's test data.
TEST_F(Program, BackWalksOutOfTheSettingsMenusAndUnitsOpensBesideItsEntry)
{
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs Xvfb, xdotool, ImageMagick's import and ogr2ogr";
    const VirtualDisplay display;
    ASSERT_TRUE(display.server.running());
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now", "--loop"});
    write_registry(receiver.path());
    const std::string marks = (folder_.path() / "tracks" / "today" / "track.xml").string();
    for (const std::pair<int, int>& size : {std::pair{176, 220}, std::pair{240, 320}}) {
        const std::string device = (size.first == 176 ? "smartphone:" : "pocketpc:") +
                                   std::to_string(size.first) + "x" + std::to_string(size.second);
        SCOPED_TRACE(device);
        fs::remove_all(documents());
        const test_support::ScopedEnvironment profile("MARVENTO_DEVICE", device);
        ProgramRun run(folder_.program(), {});
        ASSERT_TRUE(wait_for([&] {
            return test_support::ScratchFolder::read_file(marks).find("date=") != std::string::npos;
        })) << run.error_output();
        const std::pair<int, int> origin = point_at_window();
        ASSERT_GE(origin.first, 0);
        const fs::path shot =
            fs::path(MARVENTO_BINARY_DIR) /
            ("tests/data/marvento_xvfb_units_" + device.substr(0, device.find(':')) + "_" +
             std::to_string(size.first) + "x" + std::to_string(size.second) + ".png");
        fs::create_directories(shot.parent_path());
        const test_support::ScratchFolder shots;
        const fs::path taken = shots.file("shot.png");
        std::vector<platform::Rect> shown;
        // Presses the keys, then waits until the screen shows that many levels.
        const auto press = [&](const std::string& keys, std::size_t levels) {
            if (!xdotool("key --delay 100 " + keys))
                return false;
            return wait_for(
                [&] {
                    shown = highlighted_entries(app_test::window_screen(origin, size, taken));
                    return shown.size() == levels;
                },
                std::chrono::seconds(10));
        };
        const std::string menu_opened = "FormMain::before_menu_popup_broadcast";
        const std::size_t menus = occurrences(folder_.log(), menu_opened);
        ASSERT_TRUE(press("F2", 1));
        EXPECT_EQ(occurrences(folder_.log(), menu_opened), menus + 1);
        ASSERT_TRUE(press("Down Down Down Right", 2)) << "Settings";
        ASSERT_TRUE(press("Right", 3)) << "Units";
        fs::copy_file(taken, shot, fs::copy_options::overwrite_existing);
        // Outermost first: Settings, Units, the first unit; Units and its sub-menu side by side
        // or one above the other, neither over the other.
        std::sort(shown.begin(), shown.end(), [](const platform::Rect& a, const platform::Rect& b) {
            return a.width() * a.height() > b.width() * b.height();
        });
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i].left < shown[j].right && shown[j].left < shown[i].right &&
                             shown[i].top < shown[j].bottom && shown[j].top < shown[i].bottom)
                    << "highlighted entries " << i << " and " << j << " overlap";
        for (const platform::Rect& entry : shown)
            EXPECT_GE(entry.width(), 60) << "an entry hidden in part";
        ASSERT_TRUE(press("Escape", 2)) << "Back closes Units";
        ASSERT_TRUE(press("Escape", 1)) << "Back closes Settings";
        ASSERT_TRUE(press("Escape", 0)) << "Back closes the menu";
        const std::size_t forms = occurrences(folder_.log(), " Form::do_modal: 3");
        ASSERT_TRUE(xdotool("key Return"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_EQ(occurrences(folder_.log(), " Form::do_modal: 3"), forms)
            << "the action key opened a form";
        EXPECT_TRUE(highlighted_entries(app_test::window_screen(origin, size, taken)).empty());

        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(std::chrono::seconds(10)), 0);
        ASSERT_FALSE(fs::is_empty(documents()));
        EXPECT_NE(read_back(fs::directory_iterator(documents())->path()).find("\"LineString\""),
                  std::string::npos);
    }
}

// The zoom keys of the track view in a real window on the small Smartphone: from the opened
// view, every press of 1 and 3 changes the scale bar, until the view is at its finest scale and
// takes no more presses of 3. SIGTERM then ends the program with today's track exported.
TEST_F(Program, TheTrackViewsZoomKeysMoveTheScaleAtEveryPress)
{
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs Xvfb, xdotool, ImageMagick's import and ogr2ogr";
    const VirtualDisplay display;
    ASSERT_TRUE(display.server.running());
    const test_support::ScopedEnvironment device("MARVENTO_DEVICE", "smartphone:176x220");
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now", "--loop"});
    write_registry(receiver.path());
    fs::remove_all(documents());
    const std::string marks = (folder_.path() / "tracks" / "today" / "track.xml").string();

    ProgramRun run(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(marks).find("date=") != std::string::npos;
    })) << run.error_output();
    const std::pair<int, int> origin = point_at_window();
    ASSERT_GE(origin.first, 0);
    const std::string map_drawn = "FormView::update_screen_track5";
    const auto press = [&](const std::string& keys, const std::string& label) {
        const std::size_t before = occurrences(folder_.log(), label);
        return xdotool("key --delay 100 " + keys) &&
               wait_for([&] { return occurrences(folder_.log(), label) > before; });
    };
    ASSERT_TRUE(press("F2", "FormMain::before_menu_popup_broadcast"));
    ASSERT_TRUE(press("Return", " Form::do_modal: 3")) << "Menu, then Return, opens the list";
    ASSERT_TRUE(press("F2", map_drawn)) << "Select opens today's track, its first row";

    // The scale bar: 60x20 at the bottom left of the map, below the 20-pixel title band.
    const test_support::ScratchFolder shots;
    const auto scale_bar = [&] {
        const platform::Surface screen =
            app_test::window_screen(origin, {176, 220}, shots.file("shot.png"));
        return screen.empty() ? screen : part_of(screen, 4, 176, 60, 20);
    };
    ASSERT_TRUE(wait_for([&] { return !scale_bar().empty(); }));
    const std::string moved = "moved";
    const std::string refused = "refused";
    // A press that the view takes redraws the map; the scale bar shows the new length a moment
    // after.
    const auto zoom = [&](const std::string& key) {
        const platform::Surface before = scale_bar();
        const std::size_t drawn = occurrences(folder_.log(), map_drawn);
        EXPECT_TRUE(xdotool("key " + key));
        if (!wait_for([&] { return occurrences(folder_.log(), map_drawn) > drawn; },
                      std::chrono::seconds(2)))
            return refused;
        const bool changed =
            wait_for([&] { return count_differing_pixels(before, scale_bar()) > 0; },
                     std::chrono::seconds(2));
        return changed ? moved : std::string("stuck");
    };
    // Out first, from the few metres that the opened track spans to tens of kilometres, then in
    // to the finest scale, then back.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(zoom("1"), moved) << "press " << i + 1 << " of 1";
    int presses_in = 0;
    for (std::string step = zoom("3"); step != refused; step = zoom("3")) {
        ASSERT_EQ(step, moved) << "press " << presses_in + 1 << " of 3 left the scale";
        ASSERT_LT(++presses_in, 40);
    }
    EXPECT_GE(presses_in, 12);
    for (int i = 0; i < presses_in; ++i)
        ASSERT_EQ(zoom("1"), moved) << "press " << i + 1 << " of 1 on the way back";

    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(std::chrono::seconds(10)), 0);
    ASSERT_FALSE(fs::is_empty(documents()));
    const std::string exported = read_back(fs::directory_iterator(documents())->path());
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
}

// The track list on Pocket PC in a real window, driven by xdotool alone: a tap on the archive's
// row opens its menu, and one tap on the Open soft key then opens the archive at once (it holds
// no track, which the log tells). SIGTERM then ends the program with today's track exported.
TEST_F(Program, ARowTapAndThenOneTapOnOpenOpensTheRow)
{
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs Xvfb, xdotool and ogr2ogr";
    const VirtualDisplay display;
    ASSERT_TRUE(display.server.running());
    const test_support::ScopedEnvironment device("MARVENTO_DEVICE", "pocketpc:240x320");
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now", "--loop"});
    write_registry(receiver.path());
    fs::remove_all(documents());
    ASSERT_NO_FATAL_FAILURE(write_archive_without_track());
    const std::string marks = (folder_.path() / "tracks" / "today" / "track.xml").string();

    ProgramRun run(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(marks).find("date=") != std::string::npos;
    })) << run.error_output();
    const std::pair<int, int> origin = point_at_window();
    ASSERT_GE(origin.first, 0);
    const auto tap = [&](int x, int y) {
        return xdotool("mousemove " + std::to_string(origin.first + x) + " " +
                       std::to_string(origin.second + y) + " click 1");
    };
    // Menu, then its first entry, opens the list: today's track, then the archive.
    const std::string list_opened = " Form::do_modal: 3";
    const std::size_t forms = occurrences(folder_.log(), list_opened);
    ASSERT_TRUE(xdotool("key --delay 100 F2 Return"));
    ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), list_opened) > forms; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The second row, below the 26-pixel title band and the first row, opens its menu.
    ASSERT_TRUE(tap(100, 74));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Open, the right soft button of the 26-pixel bar at the bottom.
    ASSERT_TRUE(tap(180, 307));
    EXPECT_TRUE(wait_for([&] { return occurrences(folder_.log(), "' not opened: ") > 0; }))
        << "one tap on Open opens the row";

    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(std::chrono::seconds(10)), 0);
    std::string exported;
    for (const auto& entry : fs::directory_iterator(documents()))
        if (entry.path() != archive_without_track())
            exported = read_back(entry.path());
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
    fs::remove(archive_without_track());
}

// A landscape Smartphone screen, whose width the shell's table of band heights does not list,
// in a real window: the title band shows the main form's title and the bottom band its soft
// keys, each 27 pixels high as at the nearest listed width below, and the main form fills the
// work area between them, from the first row below the title band to the last above the keys.
TEST_F(Program, ALandscapeSmartphoneKeepsItsTitleBandAndSoftKeys)
{
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("import"))
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
    const VirtualDisplay display;
    ASSERT_TRUE(display.server.running());
    const test_support::ScopedEnvironment device("MARVENTO_DEVICE", "smartphone:320x240");
    const test_support::ScopedEnvironment fonts("MARVENTO_FONTS", "fixed");
    write_registry("");
    ProgramRun run(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] { return main_window_exists(); })) << run.error_output();
    const std::pair<int, int> origin = window_origin();
    ASSERT_GE(origin.first, 0);

    const fs::path shot =
        fs::path(MARVENTO_BINARY_DIR) / "tests/data/marvento_xvfb_smartphone_320x240.png";
    fs::create_directories(shot.parent_path());
    const int band = 27;
    const auto screen = [&] { return app_test::window_screen(origin, {320, 240}, shot); };
    const auto title_band = [&] {
        const platform::Surface shown = screen();
        return shown.empty() ? shown : part_of(shown, 0, 0, 320, band);
    };
    const auto soft_keys = [&] {
        const platform::Surface shown = screen();
        return shown.empty() ? shown : part_of(shown, 0, 240 - band, 320, band);
    };
    expect_matches_golden(
        app_test::shown_as_golden(title_band, "title_band_smartphone_320x240.png"),
        "title_band_smartphone_320x240.png");
    expect_matches_golden(
        app_test::shown_as_golden(soft_keys, "soft_keys_main_smartphone_320x240.png"),
        "soft_keys_main_smartphone_320x240.png");

    // Down the left edge, the shell's edge line closes the title band on its last row and opens
    // the bar on its first, and the form's colour holds every row of the work area between.
    const platform::Surface shown = screen();
    ASSERT_EQ(shown.height(), 240);
    const auto colour_at = [&](int y) { return shown.pixel(0, y) | 0xFF000000u; };
    const std::uint32_t edge = colour_at(band - 1);
    std::vector<int> edge_rows;
    for (int y = 0; y < shown.height(); ++y)
        if (colour_at(y) == edge)
            edge_rows.push_back(y);
    EXPECT_EQ(edge_rows, (std::vector<int>{band - 1, 240 - band}));
    const std::uint32_t form_colour = colour_at(band);
    EXPECT_NE(form_colour, edge);
    for (int y = band; y < 240 - band; ++y)
        ASSERT_EQ(colour_at(y), form_colour) << "row " << y;

    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(std::chrono::seconds(10)), 0);
}

TEST_F(Program, AfterAKillTheNextStartReopensTodaysTrackWithADisconnectMark)
{
    const std::string marks = (folder_.path() / "tracks" / "today" / "track.xml").string();
    {
        test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now"});
        write_registry(receiver.path());
        ProgramRun run(folder_.program(), {});
        ASSERT_TRUE(wait_for([&] {
            return test_support::ScratchFolder::read_file(marks).find("date=") != std::string::npos;
        }));
        run.signal(SIGKILL);
        EXPECT_EQ(run.wait(), std::nullopt);
    }
    EXPECT_EQ(test_support::ScratchFolder::read_file(marks).find("type=\"3\""), std::string::npos);

    write_registry("");
    ProgramRun restart(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(marks).find("type=\"3\"") !=
               std::string::npos;
    })) << test_support::ScratchFolder::read_file(marks);
    restart.signal(SIGTERM);
    EXPECT_EQ(restart.wait(), 0);
}

// The level-0 points of a track's files, as longitude and latitude.
std::vector<std::pair<double, double>> stored_points(const fs::path& base)
{
    gps::Track track(platform::utf8_to_utf16(base.string()));
    std::vector<std::pair<double, double>> points;
    for (std::int32_t i = 0; i < track.get_count(0); ++i) {
        const gps::Point point = track.point_at(i);
        points.emplace_back(point.longitude, point.latitude);
    }
    return points;
}

// The vertices of every LineString of ogr2ogr's GeoJSON of an archive, a run each, in order.
std::vector<std::vector<std::pair<double, double>>> line_strings(const std::string& json)
{
    std::vector<std::vector<std::pair<double, double>>> lines;
    const std::regex line("\"LineString\", \"coordinates\": \\[ (.*?) \\] \\}");
    const std::regex vertex("\\[ (-?[0-9.]+), (-?[0-9.]+)");
    for (auto at = std::sregex_iterator(json.begin(), json.end(), line);
         at != std::sregex_iterator(); ++at) {
        const std::string coordinates = (*at)[1];
        auto& vertices = lines.emplace_back();
        for (auto v = std::sregex_iterator(coordinates.begin(), coordinates.end(), vertex);
             v != std::sregex_iterator(); ++v)
            vertices.emplace_back(std::stod((*v)[1]), std::stod((*v)[2]));
    }
    return lines;
}

// A recorder killed, its marks file then lost, and a start on the same day: the day's points
// from before the kill and from after the start all reach the archive of the exit.
TEST_F(Program, AfterAKillAndTheLossOfTheMarksFileTheArchiveHoldsTheWholeDay)
{
    if (!on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    const fs::path today = folder_.path() / "tracks" / "today";
    const fs::path scratch = folder_.path() / "logs";
    fs::create_directories(scratch);
    // Two walks with a gap of more than a minute between them: the Disconnect mark of the gap
    // brings the first walk's points to disk. The start later walks again ten minutes on.
    const std::string before_kill = (scratch / "before.log").string();
    const std::string after_start = (scratch / "after.log").string();
    ASSERT_TRUE(app_test::write_shifted_log(MARVENTO_TEST_DATA "/nmea/haicom-305N.log", before_kill,
                                            0, 2, 160));
    ASSERT_TRUE(
        app_test::write_shifted_log(MARVENTO_TEST_DATA "/nmea/haicom-305N.log", after_start, 600));
    fs::remove_all(documents());
    {
        test_support::ReplayPeer receiver(before_kill, {"--pace", "20"});
        write_registry(receiver.path());
        ProgramRun run(folder_.program(), {});
        ASSERT_TRUE(wait_for([&] { return folder_.log().find(" port lost") != std::string::npos; }))
            << folder_.log();
        run.signal(SIGKILL);
        EXPECT_EQ(run.wait(), std::nullopt);
    }
    const std::vector<std::pair<double, double>> killed = stored_points(today / "track");
    ASSERT_GT(killed.size(), 10u);
    ASSERT_TRUE(fs::remove(today / "track.xml"));
    fs::remove(folder_.path() / "Marvento.txt");

    test_support::ReplayPeer receiver(after_start, {"--pace", "20"});
    write_registry(receiver.path());
    ProgramRun restart(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] { return folder_.log().find(" port lost") != std::string::npos; }))
        << folder_.log();
    restart.signal(SIGTERM);
    EXPECT_EQ(restart.wait(), 0);

    const std::vector<std::pair<double, double>> day = stored_points(today / "track");
    ASSERT_GT(day.size(), killed.size() + 10) << "the start recorded after the kept points";
    for (std::size_t i = 0; i < killed.size(); ++i) {
        ASSERT_NEAR(day[i].first, killed[i].first, 1e-9) << i;
        ASSERT_NEAR(day[i].second, killed[i].second, 1e-9) << i;
    }
    const fs::path archive = documents() / "2007-04-08.kmz";
    // The day's archive goes with the test: the tests after it count today's archives.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &archive, [](const fs::path* path) { fs::remove(*path); });
    ASSERT_TRUE(fs::exists(archive)) << folder_.log();
    const std::string json = read_back(archive);
    std::vector<std::pair<double, double>> vertices;
    for (const auto& run : line_strings(json))
        vertices.insert(vertices.end(), run.begin(), run.end());
    ASSERT_GE(vertices.size(), day.size()) << json;
    for (std::size_t i = 0; i < day.size(); ++i) {
        const bool found = std::any_of(vertices.begin(), vertices.end(), [&](const auto& vertex) {
            return std::abs(vertex.first - day[i].first) < 1e-6 &&
                   std::abs(vertex.second - day[i].second) < 1e-6;
        });
        ASSERT_TRUE(found) << "point " << i << " of " << day.size() << " is not in the archive";
    }
}

// The demo receiver unplugged and plugged in again, as a USB receiver whose cable slipped: its
// replay ends (the terminal goes away with its link), and 10 s later a new one serves the same
// link, an hour further into the log and slower, so that it still speaks when the recorder's
// next try opens the link. What it serves from then on is in the archive written at SIGTERM: a
// second run, after the Disconnect mark that the hour's gap gives.
TEST_F(Program, TheDemoReceiverPluggedInAgainIsRecordedAgain)
{
    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const std::string log = MARVENTO_TEST_DATA "/nmea/haicom-305N.log";
    const std::string later = (folder_.path() / "later.log").string();
    ASSERT_TRUE(app_test::write_shifted_log(log, later, 3600));
    const fs::path link = folder_.path() / "demo-receiver";
    write_registry(link.string());
    fs::remove_all(documents());

    ProgramRun run(folder_.program(), {});
    {
        test_support::ReplayPeer unplugged(log, {"--pace", "20", "--link", link.string()});
        ASSERT_FALSE(unplugged.path().empty());
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), " port lost") == 1; }));
    }
    std::this_thread::sleep_for(std::chrono::seconds(10));
    {
        test_support::ReplayPeer plugged(later, {"--pace", "5", "--link", link.string()});
        ASSERT_FALSE(plugged.path().empty());
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), " port lost") == 2; }));
    }
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), 0);

    const fs::path archive = documents() / "2007-04-08.kmz";
    ASSERT_TRUE(fs::exists(archive));
    const std::string exported = read_back(archive);
    const auto runs = line_strings(exported);
    const std::size_t served = app_test::recorded_fixes(later).size();
    ASSERT_EQ(runs.size(), 2u) << exported;
    EXPECT_GT(runs[1].size(), served / 2) << exported;
    EXPECT_LE(runs[1].size(), served) << exported;
    EXPECT_NE(exported.find("\"Name\": \"Resumed Sunday April  8 2007 10:5"), std::string::npos)
        << exported;
    // The later tests find today's archive alone.
    fs::remove(archive);
}

TEST_F(Program, ASecondStartHandsItsCommandLineToTheFirstAndEnds)
{
    write_registry("");
    ProgramRun first(folder_.program(), {});
    ASSERT_TRUE(wait_for([&] { return main_window_exists(); }));

    // The second start keeps its own log: each program logs beside itself.
    ProgramFolder other;
    const std::string command_line = "-open \"2026-12-15 run.kmz\" Gr\u00fc\u00dfe";
    ProgramRun second(other.program(), {command_line});
    EXPECT_EQ(second.wait(), 0);
    const std::string second_log = other.log();
    EXPECT_NE(second_log.find("load start: "), std::string::npos);
    EXPECT_EQ(second_log.find(" load1: "), std::string::npos) << "nothing was loaded";
    EXPECT_FALSE(fs::exists(other.path() / "Settings.xml"));
    EXPECT_TRUE(wait_for([&] {
        return folder_.log().find("FormMain::on_copy_data {" + command_line + "}") !=
               std::string::npos;
    }));

    first.signal(SIGINT);
    EXPECT_EQ(first.wait(), 0);
}

// A skin that fails its check ends the program after the box, before the main form exists and
// before anything is recorded; today's track and the settings stay as they were.
TEST_F(Program, ASkinThatDoesNotFitEndsTheProgramAfterTheBox)
{
    for (const std::string skin : {"default/default.skin", "settings/dialogs.skin"}) {
        SCOPED_TRACE(skin);
        test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now"});
        write_registry(receiver.path());
        ProgramFolder folder;
        folder.replace_skin(skin, "not a skin");
        const std::string settings = "<Settings><General Language=\"English\"/></Settings>";
        test_support::ScratchFolder::write_file(folder.path() / "Settings.xml", settings);

        ProgramRun run(folder.program(), {});
        EXPECT_EQ(run.wait(), 0);
        EXPECT_NE(run.error_output().find("Warning: The skin files are missing or do not fit "
                                          "this device."),
                  std::string::npos)
            << run.error_output();
        const std::string log = folder.log();
        EXPECT_NE(log.find(" load4: "), std::string::npos);
        EXPECT_EQ(log.find(" load5: "), std::string::npos);
        EXPECT_FALSE(fs::exists(folder.path() / "tracks"));
        EXPECT_EQ(test_support::ScratchFolder::read_file(folder.path() / "Settings.xml"), settings);
    }
}

// --- Two recorders on one program folder ------------------------------------------------------

// Two recorders started on one program folder, the second while the first records.
class TwoRecorders : public Program {
protected:
    TwoRecorders() { fs::create_directories(runtime_base()); }

    fs::path runtime_base() const { return scratch_.path() / "runtime"; }
    fs::path today() const { return folder_.path() / "tracks" / "today"; }

    // Each recorder in a mount namespace of its own whose /tmp is this folder.
    void give_private_tmp(const fs::path& folder) { private_tmp_ = folder; }

    std::unique_ptr<ProgramRun> start(const std::vector<std::string>& arguments) const
    {
        if (private_tmp_.empty())
            return std::make_unique<ProgramRun>(folder_.program(), arguments);
        std::vector<std::string> wrapped = {"--mount",
                                            "--propagation",
                                            "private",
                                            "/bin/sh",
                                            "-c",
                                            "mount --bind \"$0\" /tmp && exec \"$@\"",
                                            private_tmp_.string(),
                                            folder_.program().string()};
        wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
        return std::make_unique<ProgramRun>("/usr/bin/unshare", wrapped);
    }

    // Every file of today's folder with its bytes.
    std::map<std::string, std::string> today_files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(today()))
            files[entry.path().filename().string()] =
                test_support::ScratchFolder::read_file(entry.path());
        return files;
    }

    // The first recorder has recorded a fix.
    std::unique_ptr<ProgramRun> start_first()
    {
        auto first = start({});
        const std::string marks = (today() / "track.xml").string();
        EXPECT_TRUE(wait_for([&] {
            return test_support::ScratchFolder::read_file(marks).find("date=") != std::string::npos;
        })) << folder_.log();
        return first;
    }

    // With the runtime folder refused there is no hand-over: the second recorder finds today's
    // folder held, ends and leaves every byte of it as it was, while the first is stopped so that
    // only the second could change them. The first then records on and exports on exit.
    void second_recorder_leaves_the_first_alone()
    {
        // The receiver's fixes are stamped from now on, at three times the pace of the real time.
        constexpr int pace = 3;
        const auto started = std::chrono::system_clock::now();
        test_support::ReplayPeer receiver("haicom-305N.log",
                                          {"--pace", std::to_string(pace), "--now"});
        write_registry(receiver.path());
        const auto first = start_first();
        EXPECT_NE(folder_.log().find("mutex==0"), std::string::npos)
            << "the runtime folder is refused";

        first->signal(SIGSTOP);
        const std::map<std::string, std::string> before = today_files();
        const auto second = start({});
        EXPECT_EQ(second->wait(), 0);
        const std::string second_log = folder_.log();
        EXPECT_NE(second_log.find("today's track folder is held by another recorder"),
                  std::string::npos)
            << second_log;
        EXPECT_EQ(second_log.find(" load6: "), std::string::npos) << "no main form";
        EXPECT_EQ(today_files(), before);
        EXPECT_FALSE(fs::exists(folder_.path() / "Settings.xml"));

        // A fix stamped past the stamp of this moment was sent after the first went on.
        const auto resumed = std::chrono::system_clock::now();
        first->signal(SIGCONT);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        first->signal(SIGTERM);
        EXPECT_EQ(first->wait(), 0);

        gps::Track track(platform::utf8_to_utf16((today() / "track").string()));
        ASSERT_GT(track.get_count(0), 0);
        const DateTime last = track.point_at(track.get_count(0) - 1).time;
        EXPECT_GT(last.diff_seconds(utc_at(started + pace * (resumed - started))), 1.0)
            << "the first records on";
        ASSERT_TRUE(fs::exists(documents()));
        ASSERT_EQ(std::distance(fs::directory_iterator(documents()), fs::directory_iterator()), 1);
    }

    static DateTime utc_at(std::chrono::system_clock::time_point moment)
    {
        constexpr std::int64_t seconds_1601_to_1970 = 11644473600;
        const auto since_1970 =
            std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count();
        return DateTime::from_ticks(static_cast<std::uint64_t>((since_1970 + seconds_1601_to_1970) *
                                                               DateTime::ticks_per_second));
    }

    test_support::ScratchFolder scratch_;
    fs::path private_tmp_;
};

TEST_F(TwoRecorders, WithASoundRuntimeFolderTheSecondHandsItsCommandLineOverAndEnds)
{
    test_support::ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtime_base().string());
    fs::permissions(runtime_base(), fs::perms::owner_all, fs::perm_options::replace);
    test_support::ReplayPeer receiver("haicom-305N.log", {"--pace", "20", "--now"});
    write_registry(receiver.path());
    const auto first = start_first();
    ASSERT_TRUE(wait_for([&] { return main_window_exists(); }));

    const auto second = start({"-open x.kmz"});
    EXPECT_EQ(second->wait(), 0);
    EXPECT_TRUE(wait_for([&] {
        return folder_.log().find("FormMain::on_copy_data {-open x.kmz}") != std::string::npos;
    }));
    EXPECT_EQ(folder_.log().find("held by another recorder"), std::string::npos);
    first->signal(SIGTERM);
    EXPECT_EQ(first->wait(), 0);
}

TEST_F(TwoRecorders, WithItsFolderInTheRuntimeFolderOpenToOthersTheSecondEndsAndChangesNothing)
{
    test_support::ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtime_base().string());
    fs::permissions(runtime_base(), fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory(runtime_base() / "marvento");
    fs::permissions(runtime_base() / "marvento", fs::perms::all, fs::perm_options::replace);
    second_recorder_leaves_the_first_alone();
}

// XDG_RUNTIME_DIR open to others sends the recorders to /tmp/marvento-<uid>, which another
// user made first; /tmp is a private one, so the machine's own is never touched.
TEST_F(TwoRecorders, WithTheRuntimeFolderOpenToOthersAndTheTmpOneOfAnotherUserTheSecondEnds)
{
    if (getuid() != 0 || !fs::exists("/usr/bin/unshare"))
        GTEST_SKIP() << "a private /tmp and a folder of another user need root and unshare";
    if (test_support::scratch_root().string().starts_with("/tmp/"))
        GTEST_SKIP() << "the program folder lies in the /tmp that the namespace hides";
    fs::permissions(runtime_base(), fs::perms::all, fs::perm_options::replace);
    test_support::ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtime_base().string());
    const fs::path tmp = scratch_.path() / "tmp";
    const fs::path taken = tmp / ("marvento-" + std::to_string(getuid()));
    fs::create_directories(taken);
    fs::permissions(taken, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
    give_private_tmp(tmp);
    second_recorder_leaves_the_first_alone();
}

} // namespace
