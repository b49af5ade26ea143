// The launcher with the real recorder beside it, both run as real processes from a program
// folder of the test's own, and the splash as a real window shows it under a virtual X server.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/bmp_decoder.h"
#include "platform/image/png_decoder.h"
#include "platform/text/utf8.h"
#include "platform/window/window.h"
#include "tests/support/child_process.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;

using test_support::ProgramFolder;
using test_support::ProgramRun;
using test_support::wait_for;

const std::u16string main_class = u"VestroClass_Marvento";
const std::u16string splash_class = u"MarventoCommands";
// Blanks, quotes, backslashes and letters beyond ASCII travel unchanged.
const std::string command_line =
    "-open \"/media/card/Marvento/2026-12-15 run.kmz\" C:\\Tracks Gr\u00fc\u00dfe \U0001F3BF";

bool window_exists(const std::u16string& class_name)
{
    return platform::find_window(class_name) != 0;
}

std::vector<std::uint8_t> file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool shows_at(const platform::Surface& screen, const platform::Surface& picture, int left, int top)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((screen.pixel(left + x, top + y) & 0xFFFFFFu) != (picture.pixel(x, y) & 0xFFFFFFu))
                return false;
    return true;
}

// The picture appears somewhere on the screen, pixel for pixel.
bool contains(const platform::Surface& screen, const platform::Surface& picture)
{
    for (int top = 0; top + picture.height() <= screen.height(); ++top)
        for (int left = 0; left + picture.width() <= screen.width(); ++left)
            if (shows_at(screen, picture, left, top))
                return true;
    return false;
}

class LauncherWithMarvento : public testing::Test {
protected:
    void SetUp() override
    {
        folder_.add_launcher();
        test_support::ScratchFolder::write_file(
            registry_.path(), "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000001\n");
    }

    // Ends every recorder started from the folder, as the user's exit would.
    void TearDown() override
    {
        for (const pid_t pid : test_support::processes_of(folder_.program()))
            kill(pid, SIGTERM);
        EXPECT_TRUE(
            wait_for([this] { return test_support::processes_of(folder_.program()).empty(); }));
    }

    std::filesystem::path launcher() const { return folder_.path() / "MarventoCommands"; }

    test_support::IsolatedRegistry registry_;
    test_support::ScopedEnvironment display_{"MARVENTO_DISPLAY", "headless"};
    ProgramFolder folder_;
};

TEST_F(LauncherWithMarvento, HandsItsCommandLineUnchangedToTheRunningRecorderAndEnds)
{
    ProgramRun recorder(folder_.program(), {});
    ASSERT_TRUE(wait_for([] { return window_exists(main_class); }));
    ProgramRun run(launcher(), {command_line});
    EXPECT_EQ(run.wait(), 0);
    EXPECT_TRUE(wait_for([&] {
        return folder_.log().find("FormMain::on_copy_data {" + command_line + "}\n") !=
               std::string::npos;
    })) << folder_.log();
    EXPECT_EQ(test_support::processes_of(folder_.program()).size(), 1u) << "no second recorder";
}

TEST_F(LauncherWithMarvento, StartsTheRecorderAndClosesTheSplashOnceTheMainWindowExists)
{
    ProgramRun run(launcher(), {});
    ASSERT_TRUE(wait_for([] { return window_exists(main_class); }));
    EXPECT_TRUE(wait_for([] { return !window_exists(splash_class); }, std::chrono::seconds(15)))
        << "the splash looks for the main window every second";
    EXPECT_EQ(run.wait(), 0);
    EXPECT_EQ(test_support::processes_of(folder_.program()).size(), 1u);
}

// A test program that dies while the recorder its launcher started runs (a crash, or the kill of
// a time-out) leaves no recorder behind, though the recorder is the launcher's child and not its
// own: a recorder left running would take the pseudo-terminals that later tests are given.
TEST_F(LauncherWithMarvento, TheRecorderItStartedEndsWithATestProgramThatDies)
{
    const pid_t test_program = fork();
    ASSERT_GE(test_program, 0);
    if (test_program == 0) {
        const test_support::ChildProcess started({launcher().string()}, {});
        const bool running =
            wait_for([&] { return !test_support::processes_of(folder_.program()).empty(); });
        _exit(running ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(test_program, &status, 0), test_program);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the recorder did not start";
    EXPECT_TRUE(wait_for([&] { return test_support::processes_of(folder_.program()).empty(); },
                         std::chrono::seconds(10)));
}

// The splash on a real screen: the launcher in an SDL2 window of a virtual X server, while a
// slow main program (the stand-in, 10 s before its window) loads. The screenshot of the X
// screen holds the shipped bitmap, pixel for pixel.
TEST(LauncherSplash, ShowsTheShippedBitmapOnARealScreen)
{
    if (!on_path("Xvfb") || !on_path("import"))
        GTEST_SKIP() << "needs Xvfb and ImageMagick's import";
    const VirtualDisplay display;
    ASSERT_TRUE(display.server.running());
    test_support::ScratchFolder folder;
    fs::copy_file(MARVENTO_LAUNCHER_PROGRAM, folder.path() / "MarventoCommands");
    fs::copy_file(MARVENTO_STAND_IN_PROGRAM, folder.path() / "Marvento");
    fs::copy_file(fs::path(MARVENTO_STAGE_DIR) / "splash.bmp", folder.path() / "splash.bmp");
    fs::create_directories(folder.path() / "records");
    test_support::ScopedEnvironment records("STAND_IN_RECORD",
                                            (folder.path() / "records").string());
    test_support::ScopedEnvironment delay("STAND_IN_WINDOW_DELAY_MS", "10000");

    ProgramRun run(folder.path() / "MarventoCommands", {});
    ASSERT_TRUE(wait_for([] { return window_exists(splash_class); }));
    const fs::path shot = fs::path(MARVENTO_BINARY_DIR) / "tests/data/launcher_splash_xvfb.png";
    fs::create_directories(shot.parent_path());
    int status = -1;
    // The window is shown at its next frame; the screen is taken until it holds the splash.
    const platform::DecodedImage splash =
        platform::decode_bmp(file_bytes(folder.path() / "splash.bmp"));
    ASSERT_TRUE(splash.ok());
    bool found = false;
    wait_for(
        [&] {
            status = std::system(("import -display " + display.server.name() + " -window root " +
                                  shot.string() + " 2>/dev/null")
                                     .c_str());
            const platform::DecodedImage screen = platform::decode_png(file_bytes(shot));
            found = status == 0 && screen.ok() && contains(screen.surface, splash.surface);
            return found;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(found) << "the screenshot " << shot << " does not show the splash bitmap";
    std::ofstream(folder.path() / "records" / "quit");
    EXPECT_EQ(run.wait(), 0);
}

} // namespace
