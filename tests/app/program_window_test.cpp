// The staged Marvento as the desktop user meets it: a real process in a real SDL2 window of a
// virtual X server of the test's own, driven by xdotool, looked at through ImageMagick's import,
// fed by nmea-replay on a pseudo-terminal registered as the saved receiver, and its archive
// read back by ogr2ogr.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/track/track_marks.h"
#include "base/zip/zip_reader.h"
#include "base/zip/zip_writer.h"
#include "gps/track/track.h"
#include "platform/gdi/surface.h"
#include "platform/image/png_decoder.h"
#include "tests/app/support/program_fixture.h"
#include "tests/app/support/program_window.h"
#include "tests/app/support/shifted_log.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/log_reader.h"
#include "tests/support/peer_command.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/xvfb_server.h"
#include "tests/ui/support/golden.h"

// Last: Xlib's macros (None, Status, True ...) stay out of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using app_test::read_back;
using app_test::window_origin;
using app_test::xdotool;
using test_support::occurrences;
using test_support::ProgramRun;
using test_support::wait_for;

namespace fs = std::filesystem;

// The main menu is built: for the soft keys as the main form's loop begins and as the form comes
// back from a dialog, and for each menu the key opens.
const std::string menu_opened = "FormMain::before_menu_popup_broadcast";
const std::string close_request = "SignalExit: the window's close request";
const std::string form_opened = " Form::do_modal: 3";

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

// The close button of the program's window, as a window manager tells it: WM_DELETE_WINDOW in a
// WM_PROTOCOLS client message to the window of that name. False when there is no such window.
bool send_close_request()
{
    int status = -1;
    const std::string id =
        peer::output_of("xdotool search --onlyvisible --name '^Marvento$' 2>/dev/null", status);
    if (status != 0 || id.empty())
        return false;
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(id);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event) != 0;
    XFlush(x);
    XCloseDisplay(x);
    return sent;
}

// A screenshot kept beside the build's test data, for a person to look at.
fs::path kept_shot(const std::string& name)
{
    const fs::path shot = fs::path(MARVENTO_BINARY_DIR) / "tests/data" / name;
    fs::create_directories(shot.parent_path());
    return shot;
}

// What the documents folder holds when the recorder starts.
enum class Documents {
    nothing,
    // An archive in the track list that holds no track: selecting it warns in a box.
    archive_without_track,
    // A file in the folder's place, which refuses the archive.
    refusal,
    // An archive in the track list that is a pipe: opening it waits until the test opens the
    // pipe's other end, and then finds no zip archive, which a box tells.
    archive_on_a_pipe,
};

// The recorder in a real window; a test that finds no Xvfb or xdotool is skipped. Every start
// finds the documents folder as the test sets it, and the test leaves none behind.
class Program : public app_test::ProgramFixture {
protected:
    void SetUp() override
    {
        if (!on_path("Xvfb") || !on_path("xdotool"))
            GTEST_SKIP() << "needs Xvfb and xdotool";
        x_server_.emplace();
        ASSERT_TRUE(x_server_->server.running());
    }

    void TearDown() override
    {
        run_.reset();
        fs::remove_all(documents());
    }

    // The recorder started on `device` with haicom-305N.log replayed in a loop as its saved
    // receiver, once it recorded a fix and its main form takes keys, with the pointer over its
    // window: the keyboard follows the pointer on a server without a window manager.
    void start_in_window(const std::string& device, Documents holding = Documents::nothing)
    {
        if (!receiver_) {
            receiver_ = std::make_unique<test_support::ReplayPeer>(
                "haicom-305N.log", std::vector<std::string>{"--pace", "20", "--now", "--loop"});
            write_registry(receiver_->path());
        }
        ASSERT_NO_FATAL_FAILURE(prepare_documents(holding));
        start_on(device);
        ASSERT_TRUE(wait_for_first_fix()) << run_->error_output();
        origin_ = point_at_window();
        ASSERT_GE(origin_.first, 0);
        // The window shows before the main form's loop begins, which builds the soft keys first:
        // a key pressed before then may be dropped, and the build counts a menu that no key opened.
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), menu_opened) > 0; }))
            << "the main form's loop";
    }

    // The saved receiver replays `log` (an absolute path) with the arguments given, instead of
    // haicom-305N.log.
    void replay(const std::string& log, const std::vector<std::string>& arguments)
    {
        receiver_ = std::make_unique<test_support::ReplayPeer>(log, arguments);
        write_registry(receiver_->path());
    }

    // A lift of 3 km up 900 m that the saved receiver rides in real time (ski-day's plan, replayed
    // at its own pace from now), the recorder started in a window on `device` on it.
    void ride_a_lift_in_window(const std::string& device)
    {
        const fs::path log = lift_day_.file("lift.nmea");
        const fs::path plan = lift_day_.file("lift.plan");
        test_support::ScratchFolder::write_file(plan, "stand 2\nlift 3000 900 1000\n");
        int status = -1;
        const std::string errors =
            peer::output_of(MARVENTO_BINARY_DIR "/tools/ski-day '" + log.string() + "' --plan '" +
                                plan.string() + "' 2>&1",
                            status);
        ASSERT_EQ(status, 0) << errors;
        replay(log.string(), {"--pace", "1", "--now"});
        ASSERT_NO_FATAL_FAILURE(start_in_window(device));
    }

    // On the small Smartphone, with an archive of no track beside today's: Menu, then Return
    // opens the track list; the archive's row, its menu, then Rename below Select; `name` typed
    // into the edit.
    void type_a_rename_on_the_smartphone(const std::string& name)
    {
        ASSERT_NO_FATAL_FAILURE(
            start_in_window("smartphone:176x220", Documents::archive_without_track));
        ASSERT_TRUE(press("F2", menu_opened));
        ASSERT_TRUE(press("Return", form_opened)) << "Menu, then Return, opens the list";
        ASSERT_TRUE(xdotool("key --delay 100 Down Return Down Return"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(xdotool("type --delay 50 " + name));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // On the Pocket PC 240x320, in the GPS dialog while it searches: Cancel, then OK; the dialog
    // closes with the receiver in use.
    void end_the_search_keeping_the_receiver()
    {
        ASSERT_TRUE(tap(180, 307)) << "Cancel";
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ASSERT_TRUE(tap(60, 307)) << "OK";
        ASSERT_TRUE(wait_for([&] {
            const std::string text = folder_.log();
            return text.find("FormGPSScanner::do_modal driver found") != std::string::npos ||
                   text.find("FormGPSScanner::do_modal no driver result") != std::string::npos;
        })) << "the dialog closed";
        EXPECT_NE(folder_.log().find("FormGPSScanner::do_modal driver found"), std::string::npos)
            << "with the receiver in use";
    }

    // The recorder started on `device` with the registry as it is, the run before it ended.
    void start_on(const std::string& device)
    {
        run_.reset();
        device_.emplace("MARVENTO_DEVICE", device);
        run_ = std::make_unique<ProgramRun>(folder_.program(), std::vector<std::string>{});
    }

    ProgramRun& run() const { return *run_; }

    // A tap at a point of the device screen.
    bool tap(int x, int y) const
    {
        return xdotool("mousemove " + std::to_string(origin_.first + x) + " " +
                       std::to_string(origin_.second + y) + " click 1");
    }

    // The keys pressed, then a wait until the log holds the label once more than before them.
    bool press(const std::string& keys, const std::string& label) const
    {
        const std::size_t before = occurrences(folder_.log(), label);
        return xdotool("key --delay 100 " + keys) &&
               wait_for([&] { return occurrences(folder_.log(), label) > before; });
    }

    // On Pocket PC 240x320: the Menu soft key at the right of the bar, then its last entry, Exit.
    bool tap_menu_then_exit() const
    {
        const std::size_t menus = occurrences(folder_.log(), menu_opened);
        return tap(180, 307) &&
               wait_for([&] { return occurrences(folder_.log(), menu_opened) > menus; }) &&
               xdotool("key Up Return");
    }

    // Waits until the screenshot of the whole X screen in `shot` shows the form once SDL
    // presented its first frame: more than a few colours.
    bool shows_the_form(const fs::path& shot) const
    {
        return wait_for([&] {
            const std::string command = "import -display " + x_server_->server.name() +
                                        " -window root " + shot.string() + " 2>/dev/null";
            return std::system(command.c_str()) == 0 && colours_in(shot) > 8;
        });
    }

    void stop_by_sigterm(std::chrono::seconds limit = std::chrono::seconds(10))
    {
        run_->signal(SIGTERM);
        EXPECT_EQ(run_->wait(limit), 0);
    }

    // The recorder ended by SIGTERM, and today's archive that it wrote as ogr2ogr reads it.
    std::string end_by_sigterm(std::chrono::seconds limit = std::chrono::seconds(10))
    {
        stop_by_sigterm(limit);
        return todays_export();
    }

    // Today's archive as ogr2ogr reads it: the one in the documents folder that the test did
    // not put there.
    std::string todays_export() const
    {
        std::string exported;
        bool found = false;
        if (fs::is_directory(documents()))
            for (const auto& entry : fs::directory_iterator(documents()))
                if (entry.path() != archive_without_track()) {
                    found = true;
                    exported = read_back(entry.path());
                }
        EXPECT_TRUE(found) << "no archive of today in " << documents();
        return exported;
    }

    std::pair<int, int> origin() const { return origin_; }

private:
    static fs::path archive_without_track() { return documents() / "2020-01-01.kmz"; }

    static void prepare_documents(Documents holding)
    {
        fs::remove_all(documents());
        if (holding == Documents::refusal)
            test_support::ScratchFolder::write_file(documents(),
                                                    "a file where the folder should be");
        if (holding == Documents::archive_on_a_pipe) {
            fs::create_directories(documents());
            ASSERT_EQ(::mkfifo(archive_without_track().c_str(), 0600), 0);
        }
        if (holding != Documents::archive_without_track)
            return;
        fs::create_directories(documents());
        ZipWriter zip(archive_without_track().u16string());
        ASSERT_TRUE(zip.add_bytes(u"doc.kml", "<kml><Document/></kml>"));
        ASSERT_TRUE(zip.close());
    }

    // The program's window, with the pointer over it. Its origin, (-1, -1) when it was not
    // found.
    static std::pair<int, int> point_at_window()
    {
        const std::pair<int, int> origin = window_origin();
        if (origin.first < 0 || !xdotool("mousemove " + std::to_string(origin.first + 20) + " " +
                                         std::to_string(origin.second + 60)))
            return {-1, -1};
        return origin;
    }

    std::optional<VirtualDisplay> x_server_;
    // The day of ride_a_lift_in_window, its plan and log, kept while the receiver replays it.
    test_support::ScratchFolder lift_day_;
    std::unique_ptr<test_support::ReplayPeer> receiver_;
    std::optional<test_support::ScopedEnvironment> device_;
    std::unique_ptr<ProgramRun> run_;
    std::pair<int, int> origin_{-1, -1};
};

// In a real SDL2 window of a virtual X server, as a desktop user starts it: the screen is drawn
// (the screenshot is kept beside the build's test data); a pushpin is set by taps with its note
// typed by keys, and the menu's Exit ends the program with today's track exported, pushpin and
// note included; a second start, ended by SIGTERM, exports them again.
TEST_F(Program, RunsInARealWindowUnderAVirtualXServer)
{
    if (!on_path("import"))
        GTEST_SKIP() << "needs ImageMagick's import";
    const std::string note = "Summit cairn";
    ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:240x320"));
    const fs::path shot = kept_shot("marvento_xvfb_240x320.png");
    EXPECT_TRUE(shows_the_form(shot)) << shot;

    // The pushpin button at the top right of the form, below the 26-pixel title band.
    ASSERT_TRUE(tap(218, 44));
    ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), form_opened) == 2; }))
        << "the note opened";
    ASSERT_TRUE(xdotool("type --delay 20 '" + note + "'"));
    // OK of the note, centred over the main form: its left button, as the left soft key.
    ASSERT_TRUE(tap(68, 194));
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(marks()).find(note) != std::string::npos;
    })) << test_support::ScratchFolder::read_file(marks());

    ASSERT_TRUE(tap_menu_then_exit());
    EXPECT_EQ(run().wait(), 0);
    // The pushpin's placemark is named by its note, then its time.
    const std::string pushpin = "\"Name\": \"" + note + " ";
    const std::string exported = todays_export();
    EXPECT_NE(exported.find(pushpin), std::string::npos) << exported;
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;

    fs::remove_all(documents());
    start_on("pocketpc:240x320");
    ASSERT_TRUE(wait_for([&] { return main_window_exists(); }));
    EXPECT_NE(end_by_sigterm(std::chrono::seconds(60)).find(pushpin), std::string::npos);
}

// The middle of the run of the primary button's accent colour down the column x of the shot, -1
// when the column shows none.
int primary_button_row(const platform::Surface& shot, int x)
{
    const auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
    int first = -1;
    int last = -1;
    for (int y = 0; !shot.empty() && y < shot.height(); ++y) {
        const std::uint32_t pixel = shot.pixel(x, y);
        if (near(platform::red_of(pixel), 0x4F) && near(platform::green_of(pixel), 0xC3) &&
            near(platform::blue_of(pixel), 0xF7)) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
}

// The menu's Exit in a real window while the documents folder refuses the archive (its
// "Marvento" folder's place is taken by a file): a box tells the user before the program ends
// (the screenshot is kept beside the build's test data); its OK ends the program, and today's
// track stays for the next start.
TEST_F(Program, TheMenusExitTellsInABoxThatTheArchiveWasNotWritten)
{
    if (!on_path("import"))
        GTEST_SKIP() << "needs ImageMagick's import";
    ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:240x320", Documents::refusal));
    const fs::path shot = kept_shot("marvento_xvfb_exit_box.png");
    ASSERT_TRUE(shows_the_form(shot));
    ASSERT_TRUE(tap_menu_then_exit());
    ASSERT_TRUE(wait_for([&] {
        return folder_.log().find("the user is told") != std::string::npos;
    })) << folder_.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const platform::Surface box = app_test::window_screen(origin(), {240, 320}, shot);
    EXPECT_FALSE(box.empty());
    EXPECT_FALSE(run().wait(std::chrono::seconds(1))) << "the box waits for its answer";
    // The box's OK, below however many lines its text takes.
    const int ok = primary_button_row(box, 90);
    ASSERT_GT(ok, 0) << shot;
    ASSERT_TRUE(tap(120, ok));
    EXPECT_EQ(run().wait(std::chrono::seconds(10)), 0);
    EXPECT_GT(fs::file_size(marks().parent_path() / "track.0"), 0u);
}

// A dialogs skin cut to a third in a real window, after a recording: the start is refused with
// the box before the main form exists (the screenshot is kept beside the build's test data),
// never at the first dialog in the middle of a recording; the box's OK ends the program, and
// today's track stays as the recording left it.
TEST_F(Program, ADialogsSkinCutShortRefusesTheStartAndKeepsTheTrack)
{
    if (!on_path("import"))
        GTEST_SKIP() << "needs ImageMagick's import";
    ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:240x320"));
    stop_by_sigterm();
    const fs::path today = marks().parent_path();
    const std::string level0 = test_support::ScratchFolder::read_file(today / "track.0");
    const std::string marks_file = test_support::ScratchFolder::read_file(marks());
    ASSERT_FALSE(level0.empty());
    const std::string skin = "settings/dialogs.skin";
    const std::string shipped =
        test_support::ScratchFolder::read_file(folder_.path() / "skins" / skin);
    folder_.replace_skin(skin, shipped.substr(0, shipped.size() / 3));

    start_on("pocketpc:240x320");
    const fs::path shot = kept_shot("marvento_xvfb_cut_skin_box.png");
    ASSERT_TRUE(shows_the_form(shot)) << shot;
    const std::pair<int, int> origin = window_origin();
    ASSERT_GE(origin.first, 0);
    EXPECT_FALSE(run().wait(std::chrono::seconds(1))) << "the box waits for its answer";
    EXPECT_FALSE(main_window_exists());
    const std::string log = folder_.log();
    EXPECT_NE(log.find(" load4: "), std::string::npos);
    EXPECT_EQ(log.find(" load5: "), std::string::npos) << "the check refused the start";
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(origin.first + 120) + " " +
                        std::to_string(origin.second + 160) + " key Return"));
    EXPECT_EQ(run().wait(std::chrono::seconds(10)), 0);
    EXPECT_EQ(test_support::ScratchFolder::read_file(today / "track.0"), level0);
    EXPECT_EQ(test_support::ScratchFolder::read_file(marks()), marks_file);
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
    if (!on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    const std::string smartphone = "smartphone:176x220";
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
        ASSERT_NO_FATAL_FAILURE(start_in_window(c.device, Documents::archive_without_track));
        for (const UserStep& step : c.steps) {
            if (!step.label.empty()) {
                ASSERT_TRUE(press(step.keys, step.label))
                    << step.keys << " did not reach: " << step.label;
                continue;
            }
            ASSERT_TRUE(xdotool("key --delay 100 " + step.keys));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        const std::string exported = end_by_sigterm();
        EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
    }
}

// The Smartphone's keys in a real window, driven by xdotool alone: Menu, then the action key,
// opens the track list; Select on the archive without a track gives the "Bad_track" box, whose
// OK is its own soft key in the bottom band; Back answers it, the list is in front again with
// its own soft keys, and its Close works. SIGTERM then ends the program with today's track
// exported.
TEST_F(Program, TheSmartphonesKeysOpenTheListAndAnswerItsBox)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    const test_support::ScopedEnvironment fonts("MARVENTO_FONTS", "fixed");
    ASSERT_NO_FATAL_FAILURE(
        start_in_window("smartphone:176x220", Documents::archive_without_track));
    const test_support::ScratchFolder shots;
    // The bottom band of the 176x220 screen, 20 high.
    const auto band = [&] {
        const platform::Surface screen =
            app_test::window_screen(origin(), {176, 220}, shots.file("shot.png"));
        return screen.empty() ? screen : part_of(screen, 0, 200, 176, 20);
    };
    const auto expect_band = [&](const std::string& name) {
        expect_matches_golden(app_test::shown_as_golden(band, name), name);
    };

    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(press("Return", form_opened)) << "Menu, then Return, opens the list";
    expect_band("soft_keys_track_list_smartphone_176x220.png");
    ASSERT_TRUE(press("Down F2", "not opened"));
    expect_band("soft_keys_bad_track_box_smartphone_176x220.png");
    ASSERT_TRUE(xdotool("key Escape"));
    expect_band("soft_keys_track_list_smartphone_176x220.png");
    const std::size_t forms = occurrences(folder_.log(), form_opened);
    ASSERT_TRUE(press("F1", " WM_CLOSE received")) << "the list's Close";
    EXPECT_EQ(occurrences(folder_.log(), form_opened), forms);

    const std::string exported = end_by_sigterm();
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
}

// The times of day, in seconds, that end the names "<name> <date> H:MM:SS" of the point
// placemarks of the archive as ogr2ogr reads it (a feature a line), in the archive's order.
std::vector<long> placemark_times_of_day(const std::string& exported, const std::string& name)
{
    const std::string key = "\"Name\": \"" + name + " ";
    std::vector<long> times;
    std::istringstream features(exported);
    for (std::string feature; std::getline(features, feature);) {
        const std::size_t at = feature.find(key);
        if (at == std::string::npos || feature.find("\"type\": \"Point\"") == std::string::npos)
            continue;
        const std::size_t end = feature.find('"', at + key.size());
        const std::string text = feature.substr(at + key.size(), end - at - key.size());
        int h = 0, m = 0, s = 0;
        if (std::sscanf(text.substr(text.rfind(' ') + 1).c_str(), "%d:%d:%d", &h, &m, &s) == 3)
            times.push_back(h * 3600L + m * 60L + s);
    }
    return times;
}

// The time of day, in seconds, that ends the first placemark name "Pushpin <date> H:MM:SS";
// -1 when there is none.
long pushpin_time_of_day(const std::string& exported)
{
    const std::vector<long> times = placemark_times_of_day(exported, "Pushpin");
    return times.empty() ? -1 : times.front();
}

long local_time_of_day(std::chrono::system_clock::time_point when)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
}

// On the Smartphone in a real window, driven by keys alone, a receiver riding a lift in real time
// (a fix a second, about 3 m apart): Pushpin (the left soft key) opens the note, which stays
// open for 30 s before its OK (the left soft key again). The archive that SIGTERM then leaves,
// read back by ogr2ogr, starts the pushpin's run at the moment Pushpin was pressed, not at the
// OK some 100 m further up. The screenshot of the open note is kept beside the build's test
// data.
TEST_F(Program, APushpinHeldOpenOnALiftStandsWherePushpinWasPressed)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(ride_a_lift_in_window("smartphone:176x220"));
    std::this_thread::sleep_for(std::chrono::seconds(3));

    const auto pressed = std::chrono::system_clock::now();
    ASSERT_TRUE(press("F1", form_opened)) << "Pushpin opens the note";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_FALSE(
        app_test::window_screen(origin(), {176, 220}, kept_shot("marvento_xvfb_pushpin_note.png"))
            .empty());
    std::this_thread::sleep_for(std::chrono::seconds(28));
    const auto confirmed = std::chrono::system_clock::now();
    ASSERT_TRUE(xdotool("key F1")) << "the note's OK";
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(marks()).find("name=\"Pushpin\"") !=
               std::string::npos;
    })) << test_support::ScratchFolder::read_file(marks());
    // A few fixes more, so that a pushpin set at the OK would have a run of its own too.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    const std::string exported = end_by_sigterm();
    const long pushpin = pushpin_time_of_day(exported);
    ASSERT_GE(pushpin, 0) << exported;
    // The first fix after the press; the replay keeps to the clock within a second or two.
    EXPECT_LE(std::labs(pushpin - local_time_of_day(pressed)), 3L) << exported;
    EXPECT_GE(local_time_of_day(confirmed) - pushpin, 25L) << exported;
}

// On the Smartphone in a real window, driven by keys alone, a receiver riding a lift in real time:
// Pause (Menu, Track, its first entry), then Pushpin, a note "P30" typed over the proposal, OK;
// Resume some seconds later, then the menu's Exit. The archive, read back by ogr2ogr, holds the
// pushpin at the moment Pushpin was pressed, on the fix the receiver gave while paused, and the
// recording resumed later. The screenshot of the note over the paused main form is kept beside
// the build's test data.
TEST_F(Program, APushpinSetWhilePausedStandsWherePushpinWasPressed)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(ride_a_lift_in_window("smartphone:176x220"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto track_entry_first = [&] {
        return press("F2", menu_opened) && xdotool("key --delay 150 Down Right Return");
    };

    ASSERT_TRUE(track_entry_first()) << "Pause";
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const auto pressed = std::chrono::system_clock::now();
    ASSERT_TRUE(press("F1", form_opened)) << "Pushpin opens the note";
    ASSERT_TRUE(xdotool("type --delay 150 P30"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(app_test::window_screen(
                     origin(), {176, 220},
                     kept_shot("marvento_xvfb_pushpin_note_paused_smartphone_176x220.png"))
                     .empty());
    ASSERT_TRUE(xdotool("key F1")) << "the note's OK";
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(marks()).find("name=\"P30\"") !=
               std::string::npos;
    })) << test_support::ScratchFolder::read_file(marks());
    std::this_thread::sleep_for(std::chrono::seconds(8));
    const auto resumed = std::chrono::system_clock::now();
    ASSERT_TRUE(track_entry_first()) << "Resume";
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(xdotool("key --delay 150 Up Return")) << "Exit";
    EXPECT_EQ(run().wait(std::chrono::seconds(10)), 0);

    const std::string exported = todays_export();
    const std::vector<long> pushpin = placemark_times_of_day(exported, "P30");
    ASSERT_EQ(pushpin.size(), 1u) << exported;
    // The last fix before the press; the replay keeps to the clock within a second or two.
    EXPECT_LE(std::labs(pushpin[0] - local_time_of_day(pressed)), 3L) << exported;
    const std::vector<long> resumes = placemark_times_of_day(exported, "Resumed");
    ASSERT_FALSE(resumes.empty()) << exported;
    EXPECT_LE(std::labs(resumes.back() - local_time_of_day(resumed)), 3L) << exported;
}

// Pocket PC 240x320: Pause, then the pushpin button, a note "P30", OK; Resume some seconds later,
// then today's track in the track view with its points list (the screenshot is kept beside the
// build's test data). The pushpin's point is marked as recorded while paused, with no Disconnect
// ("Resumed") of its own, and the archive written at SIGTERM has no run that resumes there.
TEST_F(Program, APushpinWhilePausedAddsNoResumeToThePointsList)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:240x320"));
    const auto track_entry_first = [&] {
        return press("F2", menu_opened) && xdotool("key --delay 150 Down Right Return");
    };
    ASSERT_TRUE(track_entry_first()) << "Pause";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::size_t forms = occurrences(folder_.log(), form_opened);
    ASSERT_TRUE(tap(218, 44)) << "the pushpin button";
    ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), form_opened) > forms; }));
    ASSERT_TRUE(xdotool("type --delay 50 P30"));
    ASSERT_TRUE(tap(68, 194)) << "the note's OK";
    ASSERT_TRUE(wait_for([&] {
        return test_support::ScratchFolder::read_file(marks()).find("name=\"P30\"") !=
               std::string::npos;
    })) << test_support::ScratchFolder::read_file(marks());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(track_entry_first()) << "Resume";
    std::this_thread::sleep_for(std::chrono::seconds(3));

    const std::string map_drawn = "FormView::update_screen_track5";
    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(press("Return", form_opened)) << "Menu, then Return, opens the list";
    ASSERT_TRUE(press("Return Return", map_drawn)) << "the row's Select opens today's track";
    ASSERT_TRUE(press("Return", map_drawn)) << "the action key shows the points list";
    // The list's rows in turn from the track's start: Start, Paused, P30, Resumed, End.
    for (int row = 0; row < 5; ++row) {
        if (row > 0) {
            ASSERT_TRUE(press("Right", map_drawn)) << "row " << row;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::string shot =
            "marvento_xvfb_paused_pushpin_points_" + std::to_string(row) + "_240x320.png";
        EXPECT_FALSE(app_test::window_screen(origin(), {240, 320}, kept_shot(shot)).empty());
    }

    const TrackMarks today((folder_.path() / "tracks" / "today" / "track").u16string());
    const auto pin = std::find_if(today.marks.begin(), today.marks.end(),
                                  [](const Mark& mark) { return mark.name == u"P30"; });
    ASSERT_NE(pin, today.marks.end());
    std::vector<int> kinds_on_pin;
    for (const Mark& mark : today.marks)
        if (mark.index == pin->index)
            kinds_on_pin.push_back(mark.kind);
    EXPECT_EQ(kinds_on_pin, (std::vector<int>{mark_kind_paused, mark_kind_pushpin}));
    EXPECT_TRUE(std::any_of(today.marks.begin(), today.marks.end(), [&](const Mark& mark) {
        return mark.kind == mark_kind_disconnect && mark.index == pin->index + 1;
    })) << "the resume";

    const std::string exported = end_by_sigterm();
    const std::vector<long> pushpin = placemark_times_of_day(exported, "P30");
    ASSERT_EQ(pushpin.size(), 1u) << exported;
    for (const long resume : placemark_times_of_day(exported, "Resumed"))
        EXPECT_NE(resume, pushpin[0]) << exported;
    EXPECT_TRUE(placemark_times_of_day(exported, "Paused").empty()) << exported;
}

// SIGTERM while a note is being typed, in a real window driven by keys: the program ends within
// 10 s, and the archive keeps the pushpin with the text typed so far.
TEST_F(Program, ASignalWhileANoteIsTypedKeepsThePushpinWithItsText)
{
    if (!on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(start_in_window("smartphone:176x220"));
    ASSERT_TRUE(press("F1", form_opened)) << "Pushpin opens the note";
    ASSERT_TRUE(xdotool("type --delay 150 Hut"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string exported = end_by_sigterm();
    EXPECT_EQ(placemark_times_of_day(exported, "Hut").size(), 1u) << exported;
}

// The longest step between two level-0 points of the track that an archive holds, in seconds;
// -1 when its level files cannot be read out of it.
double longest_step_in(const fs::path& archive)
{
    const test_support::ScratchFolder out;
    ZipReader zip(archive.u16string());
    for (int level = 0; level < 10; ++level)
        if (!zip.extract(u"track." + std::u16string(1, static_cast<char16_t>(u'0' + level)),
                         out.path().u16string()))
            return -1;
    gps::Track track((out.path() / "track").u16string());
    double longest = 0;
    for (std::int32_t i = 1; i < track.get_count(0); ++i)
        longest =
            std::max(longest, track.point_at(i).time.diff_seconds(track.point_at(i - 1).time));
    return track.get_count(0) > 1 ? longest : -1;
}

// On Pocket PC in a real window, a receiver riding a lift in real time (a fix a second): the
// receiver picture opens the GPS dialog, its Search runs for a while (the screenshot of the
// dialog meanwhile is kept beside the build's test data), Cancel stops it and OK closes the
// dialog. The receiver in use recorded all along: in the archive that SIGTERM then leaves, read
// back by ogr2ogr and by its level files, no fix is more than 3 s after the one before.
TEST_F(Program, SearchInTheGpsDialogKeepsTheRecordingGoing)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(ride_a_lift_in_window("pocketpc:240x320"));
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // The receiver picture at the top left of the main form, below the 26-pixel title band;
    // the dialog's soft keys: OK at the left, Search and then Cancel at the right.
    const std::size_t forms = occurrences(folder_.log(), form_opened);
    ASSERT_TRUE(tap(20, 44));
    ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), form_opened) > forms; }))
        << "the GPS dialog opened";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(tap(180, 307));
    ASSERT_TRUE(wait_for([&] {
        return folder_.log().find("FormGPSScanner::on_menu_item_click_broadcast 4") !=
               std::string::npos;
    })) << "the search began";
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_FALSE(
        app_test::window_screen(origin(), {240, 320}, kept_shot("marvento_xvfb_gps_search.png"))
            .empty());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_NO_FATAL_FAILURE(end_the_search_keeping_the_receiver());
    std::this_thread::sleep_for(std::chrono::seconds(3));

    const std::string exported = end_by_sigterm();
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    const double longest = longest_step_in(archive);
    EXPECT_GE(longest, 0.0) << archive;
    EXPECT_LE(longest, 3.0) << "a gap in the recording";
}

// The pixels of the screen's box whose green stands out over red and blue, and those whose red
// stands out over green and blue: what a receiver picture shows.
std::pair<int, int> green_and_red_in(const platform::Surface& screen, int left, int top, int width,
                                     int height)
{
    std::pair<int, int> counts{0, 0};
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const std::uint32_t p = screen.pixel(x, y);
            const int r = static_cast<int>((p >> 16) & 0xFF);
            const int g = static_cast<int>((p >> 8) & 0xFF);
            const int b = static_cast<int>(p & 0xFF);
            counts.first += g > r + 60 && g > b + 60 ? 1 : 0;
            counts.second += r > g + 60 && r > b + 60 ? 1 : 0;
        }
    return counts;
}

// On Pocket PC 240x320 in a real window, a receiver that gives no heights (RMC alone, every GGA
// of a ski day's lift and run left out) riding in real time: the receiver picture shows a
// position (green, not the red of a receiver that sends nothing usable) on the main form and in
// the GPS dialog, whose Search keeps the receiver recording; the statistics of today's track
// then show no altitude, lift or slope. The screenshots of the main form, the dialog, the search
// and the statistics are kept beside the build's test data. In the archive that SIGTERM leaves,
// no fix is more than 3 s after the one before.
TEST_F(Program, AReceiverWithoutHeightsShowsAPositionAndSearchKeepsIt)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    const test_support::ScratchFolder folder;
    const fs::path day = folder.file("day.nmea");
    const fs::path plan = folder.file("day.plan");
    test_support::ScratchFolder::write_file(plan,
                                            "stand 2\nlift 1500 400 300\nslope 1500 400 150\n");
    int status = -1;
    const std::string errors =
        peer::output_of(MARVENTO_BINARY_DIR "/tools/ski-day '" + day.string() + "' --plan '" +
                            plan.string() + "' 2>&1",
                        status);
    ASSERT_EQ(status, 0) << errors;
    std::string rmc_alone;
    {
        std::ifstream in(day);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("$GPGGA,", 0) != 0)
                rmc_alone += line + "\n";
    }
    const fs::path log = folder.file("rmc.nmea");
    test_support::ScratchFolder::write_file(log, rmc_alone);
    replay(log.string(), {"--pace", "1", "--now"});
    ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:240x320"));
    std::this_thread::sleep_for(std::chrono::seconds(3));

    // The receiver picture at the top left of the main form, below the 26-pixel title band.
    const platform::Surface main =
        app_test::window_screen(origin(), {240, 320}, kept_shot("marvento_xvfb_rmc_only_main.png"));
    ASSERT_FALSE(main.empty());
    const auto [main_green, main_red] = green_and_red_in(main, 0, 26, 48, 40);
    EXPECT_GT(main_green, 20) << "the picture of a position";
    EXPECT_EQ(main_red, 0) << "the red of a receiver that sends nothing usable";

    const std::size_t forms = occurrences(folder_.log(), form_opened);
    ASSERT_TRUE(tap(20, 44));
    ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), form_opened) > forms; }))
        << "the GPS dialog opened";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const platform::Surface dialog = app_test::window_screen(
        origin(), {240, 320}, kept_shot("marvento_xvfb_rmc_only_gps_dialog.png"));
    ASSERT_FALSE(dialog.empty());
    const auto [dialog_green, dialog_red] = green_and_red_in(dialog, 0, 26, 240, 260);
    EXPECT_GT(dialog_green, 20) << "the picture of a position";
    EXPECT_EQ(dialog_red, 0);

    // Search, then Cancel, at the right soft key; OK at the left closes the dialog.
    const std::size_t fixes_before = occurrences(folder_.log(), "Send point time=");
    ASSERT_TRUE(tap(180, 307));
    ASSERT_TRUE(wait_for([&] {
        return folder_.log().find("FormGPSScanner::on_menu_item_click_broadcast 4") !=
               std::string::npos;
    })) << "the search began";
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_FALSE(app_test::window_screen(origin(), {240, 320},
                                         kept_shot("marvento_xvfb_rmc_only_search.png"))
                     .empty());
    ASSERT_NO_FATAL_FAILURE(end_the_search_keeping_the_receiver());
    EXPECT_GT(occurrences(folder_.log(), "Send point time="), fixes_before + 6)
        << "the receiver spoke through the search";
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // Menu, then Return, opens the list; the row's Select opens today's track; the view's menu
    // opens its first entry, Statistics.
    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(press("Return", form_opened));
    ASSERT_TRUE(press("Return Return", "FormView::update_screen_track5"));
    ASSERT_TRUE(press("F2", "FormView::before_menu_popup_broadcast"));
    ASSERT_TRUE(press("Return", form_opened)) << "Statistics";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_FALSE(app_test::window_screen(origin(), {240, 320},
                                         kept_shot("marvento_xvfb_rmc_only_statistics.png"))
                     .empty());
    ASSERT_TRUE(xdotool("key --delay 60 Down Down Down Down Down Down Down Down Down Down Down "
                        "Down Down Down Down Down Down Down Down Down"));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_FALSE(app_test::window_screen(origin(), {240, 320},
                                         kept_shot("marvento_xvfb_rmc_only_statistics_end.png"))
                     .empty());

    end_by_sigterm();
    const fs::path archive = documents() / (app_test::today_text() + ".kmz");
    const double longest = longest_step_in(archive);
    EXPECT_GE(longest, 0.0) << archive;
    EXPECT_LE(longest, 3.0) << "a gap in the recording";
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
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    for (const std::pair<int, int>& size : {std::pair{176, 220}, std::pair{240, 320}}) {
        const std::string device = (size.first == 176 ? "smartphone:" : "pocketpc:") +
                                   std::to_string(size.first) + "x" + std::to_string(size.second);
        SCOPED_TRACE(device);
        ASSERT_NO_FATAL_FAILURE(start_in_window(device));
        const fs::path shot =
            kept_shot("marvento_xvfb_units_" + device.substr(0, device.find(':')) + "_" +
                      std::to_string(size.first) + "x" + std::to_string(size.second) + ".png");
        const test_support::ScratchFolder shots;
        const fs::path taken = shots.file("shot.png");
        std::vector<platform::Rect> shown;
        // Presses the keys, then waits until the screen shows that many levels.
        const auto press_to_levels = [&](const std::string& keys, std::size_t levels) {
            if (!xdotool("key --delay 100 " + keys))
                return false;
            return wait_for(
                [&] {
                    shown = highlighted_entries(app_test::window_screen(origin(), size, taken));
                    return shown.size() == levels;
                },
                std::chrono::seconds(10));
        };
        const std::size_t menus = occurrences(folder_.log(), menu_opened);
        ASSERT_TRUE(press_to_levels("F2", 1));
        EXPECT_EQ(occurrences(folder_.log(), menu_opened), menus + 1);
        ASSERT_TRUE(press_to_levels("Down Down Down Right", 2)) << "Settings";
        ASSERT_TRUE(press_to_levels("Right", 3)) << "Units";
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
        ASSERT_TRUE(press_to_levels("Escape", 2)) << "Back closes Units";
        ASSERT_TRUE(press_to_levels("Escape", 1)) << "Back closes Settings";
        ASSERT_TRUE(press_to_levels("Escape", 0)) << "Back closes the menu";
        const std::size_t forms = occurrences(folder_.log(), form_opened);
        ASSERT_TRUE(xdotool("key Return"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_EQ(occurrences(folder_.log(), form_opened), forms) << "the action key opened a form";
        EXPECT_TRUE(highlighted_entries(app_test::window_screen(origin(), size, taken)).empty());

        EXPECT_NE(end_by_sigterm().find("\"LineString\""), std::string::npos);
    }
}

// The zoom keys of the track view in a real window on the small Smartphone: from the opened
// view, every press of 1 and 3 changes the scale bar, until the view is at its finest scale and
// takes no more presses of 3. SIGTERM then ends the program with today's track exported.
TEST_F(Program, TheTrackViewsZoomKeysMoveTheScaleAtEveryPress)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(start_in_window("smartphone:176x220"));
    const std::string map_drawn = "FormView::update_screen_track5";
    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(press("Return", form_opened)) << "Menu, then Return, opens the list";
    ASSERT_TRUE(press("F2", map_drawn)) << "Select opens today's track, its first row";

    // The scale bar: 60x20 at the bottom left of the map, below the 20-pixel title band.
    const test_support::ScratchFolder shots;
    const auto scale_bar = [&] {
        const platform::Surface screen =
            app_test::window_screen(origin(), {176, 220}, shots.file("shot.png"));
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

    const std::string exported = end_by_sigterm();
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
}

// The statistics of the track view and back on Pocket PC 240x320, in a real window driven by
// xdotool alone: the view with its points list opens the statistics from its menu, and the
// "Max_speed" row brings it back whole, its points list where it stood, under the same bar.
// Both screenshots are kept beside the build's test data. SIGTERM then ends the program with
// today's track exported.
TEST_F(Program, AStatisticsRowBringsTheTrackViewBackWhole)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:240x320"));
    const std::string map_drawn = "FormView::update_screen_track5";
    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(press("Return", form_opened)) << "Menu, then Return, opens the list";
    ASSERT_TRUE(press("Return Return", map_drawn)) << "the row's Select opens today's track";
    ASSERT_TRUE(press("Return", map_drawn)) << "the action key shows the points list";

    // The points list and the bar below it: the bottom 68 rows of the screen.
    const auto bottom = [&](const std::string& name) {
        const fs::path shot = kept_shot("marvento_xvfb_statistics_" + name + "_240x320.png");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const platform::Surface screen = app_test::window_screen(origin(), {240, 320}, shot);
        return screen.empty() ? screen : part_of(screen, 0, 252, 240, 68);
    };
    const platform::Surface before = bottom("before");
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(press("F2", "FormView::before_menu_popup_broadcast"));
    ASSERT_TRUE(press("Return", form_opened)) << "the menu's first entry, Statistics";
    ASSERT_TRUE(press("Down Return", map_drawn)) << "the Max_speed row";
    const platform::Surface after = bottom("after");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(count_differing_pixels(before, after), 0) << "the points list and the bar moved";

    const std::string exported = end_by_sigterm();
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
}

// Back on the small Smartphone in a real window, driven by xdotool alone: it closes the
// statistics, the track view, the box of a bad archive, the track list, About and the receiver
// dialog, each back to the form it opened from. The screenshots of the statistics and of the
// main form at the end are kept beside the build's test data. SIGTERM then ends the program
// with today's track exported.
TEST_F(Program, BackClosesEveryDialogOfTheSmartphone)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(
        start_in_window("smartphone:176x220", Documents::archive_without_track));
    const std::string closed = " WM_CLOSE received";
    const auto keep_shot = [&](const std::string& name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return !app_test::window_screen(
                    origin(), {176, 220},
                    kept_shot("marvento_xvfb_back_" + name + "_smartphone_176x220.png"))
                    .empty();
    };
    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(press("Return", form_opened)) << "Menu, then Return, opens the list";
    ASSERT_TRUE(press("F2", "FormView::update_screen_track5")) << "Select opens today's track";
    ASSERT_TRUE(press("F2", "FormView::before_menu_popup_broadcast"));
    ASSERT_TRUE(press("Return", form_opened)) << "the view's menu, then Statistics";
    EXPECT_TRUE(keep_shot("statistics"));
    ASSERT_TRUE(press("Escape", closed)) << "Back closes the statistics";
    ASSERT_TRUE(press("Escape", closed)) << "Back closes the track view";
    ASSERT_TRUE(press("Down F2", "not opened")) << "the bad archive's box over the list";
    ASSERT_TRUE(xdotool("key Escape")) << "Back answers the box";
    ASSERT_TRUE(press("Escape", closed)) << "Back closes the list";

    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(xdotool("key --delay 100 Down Down Down Right Down Down Down"))
        << "General, then About below Units, Language and Help";
    ASSERT_TRUE(press("Return", form_opened)) << "About";
    ASSERT_TRUE(press("Escape", closed)) << "Back closes About";

    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(press("Down Down Return", form_opened)) << "the receiver dialog";
    ASSERT_TRUE(press("Escape", closed)) << "Back closes the receiver dialog";

    // Back at the main form, whose Menu opens again.
    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(xdotool("key Escape"));
    EXPECT_TRUE(keep_shot("main"));
    const std::string exported = end_by_sigterm();
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
}

// The track list on Pocket PC in a real window, driven by xdotool alone: a tap on the archive's
// row opens its menu, and one tap on the Open soft key then opens the archive at once (it holds
// no track, which the log tells). SIGTERM then ends the program with today's track exported.
TEST_F(Program, ARowTapAndThenOneTapOnOpenOpensTheRow)
{
    if (!on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:240x320", Documents::archive_without_track));
    // Menu, then its first entry, opens the list: today's track, then the archive.
    ASSERT_TRUE(press("F2 Return", form_opened));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The second row, below the 26-pixel title band and the first row, opens its menu.
    ASSERT_TRUE(tap(100, 74));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Open, the right soft button of the 26-pixel bar at the bottom.
    ASSERT_TRUE(tap(180, 307));
    EXPECT_TRUE(wait_for([&] { return occurrences(folder_.log(), "' not opened: ") > 0; }))
        << "one tap on Open opens the row";

    const std::string exported = end_by_sigterm();
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
}

// How many vertices the LineStrings of ogr2ogr's GeoJSON hold together.
std::size_t line_vertices(const std::string& json)
{
    std::size_t vertices = 0;
    std::istringstream text(json);
    for (std::string line; std::getline(text, line);) {
        const std::size_t coordinates = line.find("\"LineString\", \"coordinates\": [ ");
        if (coordinates != std::string::npos)
            vertices += occurrences(line.substr(coordinates), "[ ") - 1;
    }
    return vertices;
}

// The GPS receiver dialog on the small Smartphone while recording, driven by keys alone: Menu,
// GPS receiver..., the menu's Search, then its Cancel, which ends the search; Ok, the left soft
// key, closes the dialog. Recording goes on from the receiver in use, which the search kept:
// today's archive written at SIGTERM holds the fixes that came after the dialog. The screenshot of
// the dialog after the search is kept beside the build's test data.
TEST_F(Program, ASearchCancelledInTheGpsDialogKeepsTheRecordingGoing)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(start_in_window("smartphone:176x220"));
    const test_support::ScratchFolder shots;
    const fs::path shot = kept_shot("marvento_xvfb_gps_search_cancelled_smartphone_176x220.png");

    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(press("Down Down Return", "FormGPSScanner::do_modal driver get() OK"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(press("F2 Return", "FormGPSScanner::on_menu_item_click_broadcast 4")) << "Search";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::size_t fixes_before = occurrences(folder_.log(), "Send point time=");
    ASSERT_TRUE(press("F2 Return", "FormGPSScanner::on_gps_change stop")) << "Cancel";
    // The menu offers Search again and the manual set-up; Back closes it.
    ASSERT_TRUE(xdotool("key F2"));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    app_test::window_screen(origin(), {176, 220}, shot);
    ASSERT_TRUE(xdotool("key Escape"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(press("F1", "FormGPSScanner::do_modal ")) << "Ok";
    const std::string log_at_close = folder_.log();
    EXPECT_NE(log_at_close.find("FormGPSScanner::do_modal driver found"), std::string::npos);
    const std::size_t fixes_at_close = occurrences(log_at_close, "Send point time=");
    EXPECT_GT(fixes_at_close, fixes_before + 5) << "the receiver in use speaks through the search";
    ASSERT_TRUE(wait_for([&] {
        return occurrences(folder_.log(), "Send point time=") > fixes_at_close + 40;
    })) << "the receiver in use speaks again";

    const std::size_t vertices = line_vertices(end_by_sigterm());
    EXPECT_GT(vertices, fixes_at_close + 20) << "the fixes after the dialog are recorded";
}

// A landscape Smartphone screen, whose width the shell's table of band heights does not list,
// in a real window: the title band shows the main form's title and the bottom band its soft
// keys, each 27 pixels high as at the nearest listed width below, and the main form fills the
// work area between them, from the first row below the title band to the last above the keys.
TEST_F(Program, ALandscapeSmartphoneKeepsItsTitleBandAndSoftKeys)
{
    if (!on_path("import"))
        GTEST_SKIP() << "needs ImageMagick's import";
    const test_support::ScopedEnvironment fonts("MARVENTO_FONTS", "fixed");
    write_registry("");
    start_on("smartphone:320x240");
    ASSERT_TRUE(wait_for([&] { return main_window_exists(); })) << run().error_output();
    const std::pair<int, int> window = window_origin();
    ASSERT_GE(window.first, 0);

    const fs::path shot = kept_shot("marvento_xvfb_smartphone_320x240.png");
    const int band = 27;
    const auto screen = [&] { return app_test::window_screen(window, {320, 240}, shot); };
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

    stop_by_sigterm();
}

// On Pocket PC in a real window, with an opener that starts and then finds nothing to show the
// help with (as xdg-open without a browser ends with 3): Menu, General, Help gives the box that
// says so (the screenshot is kept beside the build's test data), and its OK leaves the program
// running; SIGTERM then ends it with today's track exported.
TEST_F(Program, HelpThatTheOpenerFailsToShowIsToldInABox)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    const fs::path opener = folder_.path() / "failing-opener";
    test_support::ScratchFolder::write_file(opener, "#!/bin/sh\nexit 3\n");
    fs::permissions(opener, fs::perms::owner_all);
    const test_support::ScopedEnvironment failing("MARVENTO_OPENER", opener.string());
    ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:240x320"));
    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(press("Down Down Down Right Down Down Return", "the opener ended with 3"))
        << "General, then Help below Units and Language";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const fs::path shot = kept_shot("marvento_xvfb_help_not_opened_240x320.png");
    const platform::Surface box = app_test::window_screen(origin(), {240, 320}, shot);
    const int ok = primary_button_row(box, 90);
    ASSERT_GT(ok, 0) << "the box's OK: " << shot;
    ASSERT_TRUE(tap(120, ok));
    EXPECT_FALSE(run().wait(std::chrono::seconds(1))) << "the box's OK leaves the program running";
    const std::string exported = end_by_sigterm();
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
}

// On Pocket PC in a real window, a box with OK alone answers the keys: the archive's rename with
// its name deleted gives "The name must not be empty." (the screenshot of the box is kept beside
// the build's test data), and Return closes it as its OK does.
TEST_F(Program, ReturnClosesTheBoxWithOkAlone)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    const test_support::ScopedEnvironment fonts("MARVENTO_FONTS", "fixed");
    ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:240x320", Documents::archive_without_track));
    ASSERT_TRUE(press("F2 Return", form_opened)) << "Menu, then Return, opens the list";
    // The archive's row, its menu, then Rename below Select; the name is deleted.
    ASSERT_TRUE(xdotool("key --delay 100 Down Return Down Return"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(press("BackSpace Return", form_opened)) << "the empty name's box";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(app_test::window_screen(origin(), {240, 320},
                                         kept_shot("marvento_xvfb_empty_name_240x320.png"))
                     .empty());
    EXPECT_TRUE(press("Return", "Form WM_CLOSE sent")) << "Return is the box's OK";
    EXPECT_TRUE(fs::exists(documents() / "2020-01-01.kmz"));
    const std::string exported = end_by_sigterm();
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
}

// On Pocket PC in a real window: the track list, today's track and its statistics open, then the
// window's close button (WM_DELETE_WINDOW, as a window manager sends it) ends the program at
// once, as the menu's Exit does, with today's track exported.
TEST_F(Program, TheWindowsCloseButtonEndsTheProgramWithTheStatisticsOpen)
{
    if (!on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:240x320"));
    ASSERT_TRUE(press("F2", menu_opened));
    ASSERT_TRUE(press("Return", form_opened)) << "Menu, then Return, opens the list";
    ASSERT_TRUE(press("F2", "FormView::update_screen_track5")) << "Open shows today's track";
    ASSERT_TRUE(press("F2", "FormView::before_menu_popup_broadcast"));
    ASSERT_TRUE(press("Return", form_opened)) << "the view's menu, then Statistics";
    ASSERT_TRUE(send_close_request());
    EXPECT_EQ(run().wait(std::chrono::seconds(10)), 0) << "one close ends the program";
    EXPECT_EQ(occurrences(folder_.log(), close_request), 1u);
    const std::string exported = todays_export();
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
}

// On the Smartphone in a real window, driven by keys alone: the archive's row menu gives Rename,
// a new name is typed, and the right soft key, which read Open before, now cancels the edit
// (the band is kept beside the build's test data): nothing is opened, nothing renamed, and a
// Return in the list afterwards saves no name. SIGTERM then ends the program with today's track
// exported.
TEST_F(Program, ARenameTypedThenTheRightSoftKeyRenamesAndOpensNothing)
{
    if (!on_path("import") || !on_path("ogr2ogr"))
        GTEST_SKIP() << "needs ImageMagick's import and ogr2ogr";
    ASSERT_NO_FATAL_FAILURE(type_a_rename_on_the_smartphone("abc"));
    EXPECT_FALSE(app_test::window_screen(origin(), {176, 220},
                                         kept_shot("marvento_xvfb_rename_smartphone_176x220.png"))
                     .empty());
    ASSERT_TRUE(xdotool("key F2"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(xdotool("key Return"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(occurrences(folder_.log(), "' not opened: "), 0u) << "Open was not there";
    EXPECT_TRUE(fs::exists(documents() / "2020-01-01.kmz"));
    EXPECT_FALSE(fs::exists(documents() / "abc.kmz"));
    const std::string exported = end_by_sigterm();
    EXPECT_NE(exported.find("\"LineString\""), std::string::npos) << exported;
}

// On the Smartphone in a real window, driven by keys alone: a name with a ':' typed into the
// archive's rename is refused in a box, whose OK (the left soft key) gives the edit back with the
// name as typed (the screenshots of the box and of the edit after it are kept beside the build's
// test data); two Backs mend it, and the left soft key renames the archive.
TEST_F(Program, ARenameRefusedOnTheSmartphoneIsMendedInTheEdit)
{
    if (!on_path("import"))
        GTEST_SKIP() << "needs ImageMagick's import";
    ASSERT_NO_FATAL_FAILURE(type_a_rename_on_the_smartphone("hut:b"));
    ASSERT_TRUE(press("F1", form_opened)) << "the bad name's box";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(app_test::window_screen(origin(), {176, 220},
                                         kept_shot("marvento_xvfb_bad_name_smartphone_176x220.png"))
                     .empty());
    ASSERT_TRUE(press("F1", "Form WM_CLOSE sent")) << "the box's OK";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(
        app_test::window_screen(origin(), {176, 220},
                                kept_shot("marvento_xvfb_bad_name_mended_smartphone_176x220.png"))
            .empty());
    ASSERT_TRUE(xdotool("key --delay 100 BackSpace BackSpace F1"));
    EXPECT_TRUE(wait_for([&] { return fs::exists(documents() / "hut.kmz"); }))
        << "the mended name renames the archive";
    EXPECT_FALSE(fs::exists(documents() / "2020-01-01.kmz"));
    stop_by_sigterm();
}

} // namespace

// How much of the part of the shot from (left, top) to (right, bottom) has the panel colour of
// the shell's menus, from 0 to 1.
double menu_panel_share(const platform::Surface& shot, int left, int top, int right, int bottom)
{
    int panel = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            panel += (shot.pixel(x, y) & 0xFFFFFFu) == 0x1B242Bu;
    return double(panel) / double((right - left) * (bottom - top));
}

// Pocket PC 320x240 in a real window: Menu, then a double tap on Tracks... The first tap opens
// the track list; the second, given with it, is dropped, whether it came before the list showed
// or after: the row under the stylus opens no row menu (its panel would cover the part right
// of and below the stylus). The screenshots of the list after each double tap are kept beside
// the build's test data.
TEST_F(Program, ADoubleTapOnAMenuEntryOpensItsFormAlone)
{
    if (!on_path("import"))
        GTEST_SKIP() << "needs ImageMagick's import";
    // Tracks..., the menu's first entry, right of the middle below the title band.
    const int x = 230;
    const int y = 82;
    for (const int gap : {20, 60, 150}) {
        SCOPED_TRACE(std::to_string(gap) + " ms between the taps");
        ASSERT_NO_FATAL_FAILURE(
            start_in_window("pocketpc:320x240", Documents::archive_without_track));
        const std::size_t menus = occurrences(folder_.log(), menu_opened);
        // Menu, the right soft key.
        ASSERT_TRUE(tap(290, 227));
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), menu_opened) > menus; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::size_t forms = occurrences(folder_.log(), form_opened);
        ASSERT_TRUE(xdotool("mousemove " + std::to_string(origin().first + x) + " " +
                            std::to_string(origin().second + y) + " click --repeat 2 --delay " +
                            std::to_string(gap) + " 1"));
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), form_opened) > forms; }))
            << "the list opened";
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const platform::Surface list = app_test::window_screen(
            origin(), {320, 240},
            kept_shot("marvento_xvfb_double_tap_" + std::to_string(gap) + "ms_320x240.png"));
        ASSERT_FALSE(list.empty());
        EXPECT_LT(menu_panel_share(list, x + 6, y + 10, x + 80, y + 80), 0.5)
            << "the row menu opened";
        EXPECT_EQ(occurrences(folder_.log(), form_opened), forms + 1);
        stop_by_sigterm();
    }
}

// Whether a thread of the process waits in opening a pipe for its other end.
bool waits_on_a_pipe(pid_t pid)
{
    std::error_code unreadable;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", unreadable))
        if (test_support::ScratchFolder::read_file(task.path() / "wchan") == "wait_for_partner")
            return true;
    return false;
}

// The end of a pipe that the test opened for writing, closed with it.
class PipeWriter {
public:
    explicit PipeWriter(const fs::path& pipe)
        : descriptor_(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC))
    {}
    ~PipeWriter()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

    bool opened() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// Pocket PC 320x240 in a real window: Open on an archive that is a pipe holds the UI thread
// until the test opens the pipe's other end; a tap on the place where the box that tells of the
// archive will show its OK, or Return, which presses the box's OK, given then is made some
// 300 ms before that box exists. The box takes none of it once it shows (the program reads it
// only then), and stays until Return is pressed once it showed. The screenshots of the box
// after the input are kept beside the build's test data.
TEST_F(Program, InputGivenBeforeABoxShowedLeavesTheBoxOpen)
{
    if (!on_path("import"))
        GTEST_SKIP() << "needs ImageMagick's import";
    if (!fs::exists("/proc/self/wchan"))
        GTEST_SKIP() << "needs /proc/<pid>/wchan to see the program wait on the pipe";
    const std::string dropped = "FormImpl: input given before the form showed is dropped";
    const std::string closed = "Form WM_CLOSE sent";
    struct Case {
        std::string name;
        // xdotool's arguments, from the window's origin.
        std::function<std::string(std::pair<int, int>)> input;
    };
    const Case cases[] = {
        // The box's OK, in the middle below its text.
        {"tap",
         [](std::pair<int, int> o) {
             return "mousemove " + std::to_string(o.first + 160) + " " +
                    std::to_string(o.second + 160) + " click 1";
         }},
        {"return", [](std::pair<int, int>) { return std::string("key Return"); }},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(given.name);
        ASSERT_NO_FATAL_FAILURE(start_in_window("pocketpc:320x240", Documents::archive_on_a_pipe));
        const std::vector<pid_t> program = test_support::processes_of(folder_.program());
        ASSERT_EQ(program.size(), 1u);
        // Menu, then its first entry, opens the list: today's track, then the archive.
        ASSERT_TRUE(press("F2 Return", form_opened));
        // The archive's row, then Open, the right soft key.
        ASSERT_TRUE(xdotool("key --delay 100 Down F2"));
        ASSERT_TRUE(wait_for([&] { return waits_on_a_pipe(program[0]); })) << "Open waits";

        const std::size_t boxes = occurrences(folder_.log(), form_opened);
        const std::size_t drops = occurrences(folder_.log(), dropped);
        const std::size_t closes = occurrences(folder_.log(), closed);
        ASSERT_TRUE(xdotool(given.input(origin())));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const PipeWriter writer(documents() / "2020-01-01.kmz");
        ASSERT_TRUE(writer.opened()) << std::strerror(errno);
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), form_opened) > boxes; }))
            << "the box that tells of the archive";
        // The input's press and release are judged: dropped, or taken by the box, which then
        // closes.
        ASSERT_TRUE(wait_for([&] {
            return occurrences(folder_.log(), dropped) >= drops + 2 ||
                   occurrences(folder_.log(), closed) > closes;
        }));
        ASSERT_EQ(occurrences(folder_.log(), closed), closes)
            << "the input given before the box showed pressed its OK";
        EXPECT_FALSE(app_test::window_screen(
                         origin(), {320, 240},
                         kept_shot("marvento_xvfb_" + given.name + "_before_box_320x240.png"))
                         .empty());
        ASSERT_TRUE(press("Return", closed)) << "the box's OK, pressed once it showed";
        stop_by_sigterm();
    }
}

// --- Save as GPX -------------------------------------------------------------------------------

// The values of a field in ogrinfo's listing of a layer ("  time (DateTime) = ..."), in order.
std::vector<std::string> ogr_values(const std::string& listing, const std::string& field)
{
    std::vector<std::string> values;
    std::istringstream lines(listing);
    const std::string key = "  " + field + " = ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key, 0) == 0)
            values.push_back(line.substr(key.size()));
    return values;
}

// "H:MM:SS" of a time ogrinfo lists ("2026/02/14 22:00:05+00"), as the KMZ's texts write times
// of day.
std::string clock_of(const std::string& ogr_time)
{
    const std::size_t space = ogr_time.find(' ');
    if (space == std::string::npos)
        return "";
    std::string clock = ogr_time.substr(space + 1, 8);
    if (clock.size() == 8 && clock[0] == '0')
        clock.erase(0, 1);
    return clock;
}

// The times of day "H:MM:SS - H:MM:SS" that the descriptions of the KMZ's lines hold, as ogr2ogr
// reads them, in the archive's order: the first and the last tell the track's first and last
// recorded time.
std::vector<std::pair<std::string, std::string>> line_clocks(const std::string& json)
{
    std::vector<std::pair<std::string, std::string>> clocks;
    std::istringstream features(json);
    for (std::string feature; std::getline(features, feature);) {
        if (feature.find("\"LineString\"") == std::string::npos)
            continue;
        const std::size_t at = feature.find("\"description\": \"");
        if (at == std::string::npos)
            continue;
        const std::string text = feature.substr(at + 16, feature.find('"', at + 16) - at - 16);
        const std::size_t dash = text.find(" - ");
        if (dash == std::string::npos)
            continue;
        const std::string first =
            text.substr(text.rfind(' ', dash - 1) + 1, dash - text.rfind(' ', dash - 1) - 1);
        const std::string last = text.substr(dash + 3, text.find('<', dash) - dash - 3);
        clocks.emplace_back(first, last);
    }
    return clocks;
}

// The LineStrings of ogr2ogr's GeoJSON in the archive's order, each as the texts of its
// vertices ("[ lon, lat, ele ]").
std::vector<std::vector<std::string>> line_strings(const std::string& json)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream features(json);
    const std::string key = "\"LineString\", \"coordinates\": [ ";
    for (std::string feature; std::getline(features, feature);) {
        const std::size_t at = feature.find(key);
        if (at == std::string::npos)
            continue;
        std::vector<std::string>& vertices = lines.emplace_back();
        for (std::size_t from = feature.find("[ ", at + key.size()); from != std::string::npos;
             from = feature.find("[ ", from + 1))
            vertices.push_back(feature.substr(from, feature.find(']', from) - from + 1));
    }
    return lines;
}

// Where a line of the KMZ begins on the last vertex of the line before, the two stretches join:
// the point is drawn twice but recorded once. Else a gap, a pause or a Disconnect lies between.
struct LineJoins {
    std::size_t points = 0; // the points the lines draw, each counted once
    std::size_t breaks = 0; // lines that do not go on from the one before
};

LineJoins line_joins(const std::vector<std::vector<std::string>>& lines)
{
    LineJoins joins;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool joined = i > 0 && !lines[i].empty() && !lines[i - 1].empty() &&
                            lines[i].front() == lines[i - 1].back();
        joins.points += lines[i].size() - (joined ? 1 : 0);
        if (i > 0 && !joined)
            ++joins.breaks;
    }
    return joins;
}

// A pushpin as a file tells it: its note, its time of day "H:MM:SS" (UTC) and its place.
struct Pin {
    std::string note;
    std::string clock;
    double longitude = 0.0;
    double latitude = 0.0;
};

// The point placemarks of the KMZ, as ogr2ogr reads them, whose names are a note of `notes`
// followed by the stamp "<date> H:MM:SS".
std::vector<Pin> kmz_pins(const std::string& json, const std::vector<std::string>& notes)
{
    std::vector<Pin> pins;
    std::istringstream features(json);
    for (std::string feature; std::getline(features, feature);) {
        const std::size_t point = feature.find("\"type\": \"Point\", \"coordinates\": [ ");
        if (point == std::string::npos)
            continue;
        for (const std::string& note : notes) {
            const std::string key = "\"Name\": \"" + note + " ";
            const std::size_t at = feature.find(key);
            if (at == std::string::npos)
                continue;
            const std::string name =
                feature.substr(at + 8, feature.find('"', at + key.size()) - at - 8);
            Pin pin{note, name.substr(name.rfind(' ') + 1)};
            std::sscanf(feature.c_str() + feature.find("[ ", point), "[ %lf, %lf", &pin.longitude,
                        &pin.latitude);
            pins.push_back(pin);
        }
    }
    return pins;
}

// The waypoints of GDAL's GPX driver ("ogrinfo -ro -al -q FILE waypoints").
std::vector<Pin> gdal_pins(const std::string& listing)
{
    const std::vector<std::string> names = ogr_values(listing, "name (String)");
    const std::vector<std::string> times = ogr_values(listing, "time (DateTime)");
    std::vector<Pin> pins;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  POINT (", 0) != 0)
            continue;
        Pin pin;
        std::sscanf(line.c_str(), "  POINT (%lf %lf", &pin.longitude, &pin.latitude);
        const std::size_t i = pins.size();
        pin.note = i < names.size() ? names[i] : "";
        pin.clock = i < times.size() ? clock_of(times[i]) : "";
        pins.push_back(pin);
    }
    return pins;
}

// A field of gpsbabel's unicsv, its quotes taken off ("" inside stands for one).
std::string unquoted(const std::string& field)
{
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        return field;
    std::string text;
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
        text += field[i];
        if (field[i] == '"' && field[i + 1] == '"')
            ++i;
    }
    return text;
}

// The waypoints gpsbabel reads ("gpsbabel -w -i gpx ... -o unicsv"), whose header line names
// the columns (lines end in CR LF); the notes hold no comma.
std::vector<Pin> babel_pins(const std::string& csv)
{
    std::vector<Pin> pins;
    std::istringstream lines(csv);
    std::vector<std::string> header;
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r'))
            line.pop_back();
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(unquoted(cell));
        if (header.empty()) {
            header = fields;
            continue;
        }
        Pin pin;
        for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) {
            if (header[i] == "Name")
                pin.note = fields[i];
            else if (header[i] == "Latitude")
                pin.latitude = std::atof(fields[i].c_str());
            else if (header[i] == "Longitude")
                pin.longitude = std::atof(fields[i].c_str());
            else if (header[i] == "Time")
                pin.clock = fields[i].starts_with('0') ? fields[i].substr(1) : fields[i];
        }
        pins.push_back(pin);
    }
    return pins;
}

// The track list's Save as GPX in a real window on the Pocket PC 240x320 and the Smartphone
// 176x220, on a short ski day (a lift, a stand, a run, another lift) that the receiver replays to
// its end: on the way, a pushpin with a note of XML's own characters, a pause and its resume, and
// a second pushpin. Today's row menu, driven by keys, shows Open and Save as GPX; Save as GPX
// writes the file and a box names it; a second Save as GPX asks "Replace the file ...?" and the
// action key keeps the file (No is ready). Each screenshot is kept beside the build's test data.
// SIGTERM then exports today's KMZ, and the GPX file holds what the KMZ draws: GDAL's GPX driver
// reads its tracks and track_points, every point with a time and a height, as many points as the
// KMZ's lines, from the first line's first time to the last one's last, in one segment more than
// the KMZ has breaks between its lines (the pause's among them); its waypoints are the KMZ's
// pushpin placemarks, with their notes, times and places; gpsbabel reads as many points and the
// same waypoints; xmllint finds it well formed.
class SaveAsGpx : public Program, public ::testing::WithParamInterface<std::string> {};

TEST_P(SaveAsGpx, FromTheTrackListInARealWindow)
{
    for (const char* tool : {"import", "ogr2ogr", "ogrinfo", "gpsbabel", "xmllint"})
        if (!on_path(tool))
            GTEST_SKIP() << "needs " << tool;
    const test_support::ScopedEnvironment zone("TZ", "UTC0");
    {
        const std::string device = GetParam();
        const bool smartphone = device.starts_with("smartphone");
        const std::pair<int, int> size = smartphone ? std::pair{176, 220} : std::pair{240, 320};
        const std::string edition = smartphone ? "smartphone_176x220" : "pocketpc_240x320";
        const test_support::ScratchFolder day;
        const fs::path log = day.file("day.nmea");
        // Long enough for the pushpins and the pause on the way, at the pace it is replayed.
        test_support::ScratchFolder::write_file(day.file("day.plan"),
                                                "stand 3\nlift 300 60 60\nstand 3\n"
                                                "slope 450 90 60\nstand 3\n"
                                                "lift 100 20 20\nstand 3\n");
        int status = -1;
        const std::string errors =
            peer::output_of(MARVENTO_BINARY_DIR "/tools/ski-day '" + log.string() + "' --plan '" +
                                day.file("day.plan").string() + "' 2>&1",
                            status);
        ASSERT_EQ(status, 0) << errors;
        replay(log.string(), {"--pace", "8", "--now"});
        // The program folder's log goes on from the edition before.
        const std::size_t lost = occurrences(folder_.log(), "the receiver's port is lost");
        const std::size_t written = occurrences(folder_.log(), "GpxExport: ");
        ASSERT_NO_FATAL_FAILURE(start_in_window(device));
        // The Pushpin command (the left soft key, or the Pocket PC's button at the top right),
        // the note typed over the proposal, then its OK, once the marks file holds one pushpin
        // more.
        const std::vector<std::string> notes = {"Hut & <Top>", "Lift 2"};
        const auto set_pushpin = [&](const std::string& note) {
            const std::size_t pins =
                occurrences(test_support::ScratchFolder::read_file(marks()), "type=\"5\"");
            const std::size_t forms = occurrences(folder_.log(), form_opened);
            return (smartphone ? xdotool("key F1") : tap(218, 44)) &&
                   wait_for([&] { return occurrences(folder_.log(), form_opened) > forms; }) &&
                   xdotool("type --delay 50 '" + note + "'") &&
                   (smartphone ? xdotool("key F1") : tap(68, 194)) && wait_for([&] {
                       return occurrences(test_support::ScratchFolder::read_file(marks()),
                                          "type=\"5\"") > pins;
                   });
        };
        const auto track_entry_first = [&] {
            return press("F2", menu_opened) && xdotool("key --delay 150 Down Right Return");
        };
        ASSERT_TRUE(set_pushpin(notes[0])) << test_support::ScratchFolder::read_file(marks());
        ASSERT_TRUE(track_entry_first()) << "Pause";
        const std::size_t fixes = occurrences(folder_.log(), "Send point time=");
        ASSERT_TRUE(wait_for([&] {
            return occurrences(folder_.log(), "Send point time=") >= fixes + 5;
        })) << "a few fixes come while paused";
        const std::size_t disconnects =
            occurrences(test_support::ScratchFolder::read_file(marks()), "type=\"3\"");
        ASSERT_TRUE(track_entry_first()) << "Resume";
        ASSERT_TRUE(wait_for([&] {
            return occurrences(test_support::ScratchFolder::read_file(marks()), "type=\"3\"") >
                   disconnects;
        })) << "the recording resumed: "
            << test_support::ScratchFolder::read_file(marks());
        ASSERT_TRUE(set_pushpin(notes[1])) << test_support::ScratchFolder::read_file(marks());
        ASSERT_EQ(occurrences(folder_.log(), "the receiver's port is lost"), lost)
            << "the day ended before the pushpins and the pause: make it longer";
        ASSERT_TRUE(wait_for(
            [&] { return occurrences(folder_.log(), "the receiver's port is lost") > lost; },
            std::chrono::seconds(60)))
            << "the day is replayed to its end";

        const auto keep_shot = [&](const std::string& name) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return !app_test::window_screen(
                        origin(), size,
                        kept_shot("marvento_xvfb_gpx_" + name + "_" + edition + ".png"))
                        .empty();
        };

        ASSERT_TRUE(press("F2", menu_opened));
        ASSERT_TRUE(press("Return", form_opened)) << "Menu, then its first entry, opens the list";
        ASSERT_TRUE(xdotool("key Return")) << "today's row menu";
        EXPECT_TRUE(keep_shot("row_menu"));
        const std::size_t forms = occurrences(folder_.log(), form_opened);
        ASSERT_TRUE(press("Down Return", "GpxExport: ")) << "Save as GPX, below Open";
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), form_opened) > forms; }));
        EXPECT_TRUE(keep_shot("saved_box"));
        ASSERT_TRUE(xdotool("key Return")) << "the box's OK";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::size_t boxes = occurrences(folder_.log(), form_opened);
        ASSERT_TRUE(xdotool("key --delay 100 Return Down Return"));
        ASSERT_TRUE(wait_for([&] { return occurrences(folder_.log(), form_opened) > boxes; }))
            << "the Replace question";
        EXPECT_TRUE(keep_shot("replace_box"));
        ASSERT_TRUE(xdotool("key Return")) << "the action key: No";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(occurrences(folder_.log(), "GpxExport: "), written + 1) << "No keeps the file";

        stop_by_sigterm();
        fs::path gpx;
        std::string kmz_json;
        for (const auto& entry : fs::directory_iterator(documents())) {
            if (entry.path().extension() == ".gpx")
                gpx = entry.path();
            if (entry.path().extension() == ".kmz")
                kmz_json = read_back(entry.path());
        }
        EXPECT_EQ(gpx.stem(), fs::path(gpx).replace_extension(".kmz").stem());
        ASSERT_FALSE(gpx.empty()) << "no GPX file in " << documents();
        EXPECT_FALSE(fs::exists(gpx.string() + ".tmp"));
        EXPECT_EQ(std::system(("xmllint --noout '" + gpx.string() + "'").c_str()), 0);

        const std::string layers =
            peer::output_of("ogrinfo -ro -so '" + gpx.string() + "'", status);
        EXPECT_NE(layers.find("tracks (Multi Line String)"), std::string::npos) << layers;
        EXPECT_NE(layers.find("track_points (Point)"), std::string::npos) << layers;
        const std::string points =
            peer::output_of("ogrinfo -ro -al -q '" + gpx.string() + "' track_points", status);
        ASSERT_EQ(status, 0) << points;
        const std::vector<std::string> times = ogr_values(points, "time (DateTime)");
        const std::vector<std::string> heights = ogr_values(points, "ele (Real)");
        const LineJoins kmz_lines = line_joins(line_strings(kmz_json));
        const std::size_t kmz_points = kmz_lines.points;
        EXPECT_GT(kmz_points, 60u);
        EXPECT_EQ(times.size(), kmz_points);
        EXPECT_EQ(heights.size(), kmz_points);
        EXPECT_EQ(std::count(times.begin(), times.end(), "(null)"), 0);
        EXPECT_EQ(std::count(heights.begin(), heights.end(), "(null)"), 0);
        const auto clocks = line_clocks(kmz_json);
        ASSERT_FALSE(clocks.empty()) << kmz_json;
        ASSERT_FALSE(times.empty());
        EXPECT_EQ(clock_of(times.front()), clocks.front().first);
        EXPECT_EQ(clock_of(times.back()), clocks.back().second);
        const std::vector<std::string> segments = ogr_values(points, "track_seg_id (Integer)");
        EXPECT_EQ(segments.size(), kmz_points);
        EXPECT_GE(kmz_lines.breaks, 1u) << "the pause breaks the KMZ's line";
        EXPECT_EQ(std::set<std::string>(segments.begin(), segments.end()).size(),
                  kmz_lines.breaks + 1)
            << "a segment for each stretch of the KMZ's lines";

        const std::vector<Pin> kmz = kmz_pins(kmz_json, notes);
        ASSERT_EQ(kmz.size(), notes.size()) << kmz_json;
        const std::string waypoints =
            peer::output_of("ogrinfo -ro -al -q '" + gpx.string() + "' waypoints", status);
        ASSERT_EQ(status, 0) << waypoints;
        const std::vector<Pin> gdal = gdal_pins(waypoints);
        ASSERT_EQ(gdal.size(), kmz.size()) << waypoints;
        for (std::size_t i = 0; i < kmz.size(); ++i) {
            EXPECT_EQ(gdal[i].note, kmz[i].note) << waypoints;
            EXPECT_EQ(gdal[i].clock, kmz[i].clock) << waypoints;
            EXPECT_NEAR(gdal[i].longitude, kmz[i].longitude, 1e-6) << waypoints;
            EXPECT_NEAR(gdal[i].latitude, kmz[i].latitude, 1e-6) << waypoints;
        }
        const std::string babel_waypoints = peer::output_of(
            "gpsbabel -w -i gpx -f '" + gpx.string() + "' -o unicsv -F - 2>&1", status);
        ASSERT_EQ(status, 0) << babel_waypoints;
        const std::vector<Pin> babel_pinned = babel_pins(babel_waypoints);
        ASSERT_EQ(babel_pinned.size(), kmz.size()) << babel_waypoints;
        for (std::size_t i = 0; i < kmz.size(); ++i) {
            EXPECT_EQ(babel_pinned[i].note, kmz[i].note) << babel_waypoints;
            EXPECT_EQ(babel_pinned[i].clock, kmz[i].clock) << babel_waypoints;
            EXPECT_NEAR(babel_pinned[i].longitude, kmz[i].longitude, 1e-6) << babel_waypoints;
            EXPECT_NEAR(babel_pinned[i].latitude, kmz[i].latitude, 1e-6) << babel_waypoints;
        }

        const std::string babel = peer::output_of(
            "gpsbabel -t -i gpx -f '" + gpx.string() + "' -o unicsv -F - 2>&1", status);
        ASSERT_EQ(status, 0) << babel;
        EXPECT_EQ(static_cast<std::size_t>(std::count(babel.begin(), babel.end(), '\n')),
                  kmz_points + 1)
            << "gpsbabel's points and its header line";
        const std::string tracks =
            peer::output_of("ogrinfo -ro '" + gpx.string() + "' tracks 2>&1", status);
        EXPECT_NE(tracks.find("MULTILINESTRING"), std::string::npos) << tracks;
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, SaveAsGpx,
                         ::testing::Values("pocketpc:240x320", "smartphone:176x220"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.starts_with("pocketpc") ? "PocketPC" : "Smartphone";
                         });
