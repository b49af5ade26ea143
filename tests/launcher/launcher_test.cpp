// The launcher as the user meets it: real processes, a program folder holding the launcher and
// a stand-in main program that writes down how it was started and what it was handed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>

#include "base/os/sleep.h"
#include "platform/device/shell.h"
#include "platform/text/utf8.h"
#include "platform/window/window.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Window class the tests look up through find_window to tell whether a main program's window
// exists; splash_class is the class the launcher's own splash window is registered under.
const std::u16string main_class = u"VestroClass_Marvento";
const std::u16string splash_class = u"MarventoCommands";
// Blanks, quotes, backslashes and letters beyond ASCII travel unchanged.
const std::u16string command_line =
    u"-open \"/media/card/Marvento/2026-12-15 run.kmz\" C:\\Tracks Gr\u00fc\u00dfe \U0001F3BF";

// Polls done until it holds, sleeping os::sleep(10) between checks. The condition is tested before
// the deadline, so a condition that already holds returns true even with a zero limit. The result
// is false only once the deadline has passed with done still false.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        os::sleep(10);
    }
    return true;
}

std::size_t lines(const std::u16string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n'));
}

bool window_exists(const std::u16string& class_name)
{
    return platform::find_window(class_name) != 0;
}

class Launcher : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(records());
        fs::copy_file(MARVENTO_LAUNCHER_PROGRAM, program_folder() / "MarventoCommands");
        fs::copy_file(MARVENTO_STAND_IN_PROGRAM, program_folder() / "Marvento");
        fs::copy_file(fs::path(MARVENTO_STAGE_DIR) / "splash.bmp", program_folder() / "splash.bmp");
        ::setenv("STAND_IN_RECORD", records().c_str(), 1);
        ::setenv("MARVENTO_DISPLAY", "headless", 1);
    }

    void TearDown() override
    {
        // Every main program started must be gone before the next test looks for one.
        std::ofstream(records() / "quit");
        EXPECT_TRUE(
            wait_until([this] { return lines(record("ended")) == lines(record("started")); },
                       std::chrono::seconds(60)));
        ::unsetenv("STAND_IN_WINDOW_DELAY_MS");
        ::unsetenv("STAND_IN_HANG");
        ::unsetenv("STAND_IN_LIFETIME_MS");
    }

    fs::path program_folder() const { return scratch_.path(); }
    fs::path records() const { return scratch_.path() / "records"; }

    // Reads the whole file and reinterprets its bytes as UTF-16 units, dropping an odd last byte.
    // A record not written yet reads as empty, which the waits on "started" rely on.
    std::u16string record(const std::string& name) const
    {
        std::ifstream in(records() / name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    }

    void start_main_program()
    {
        ASSERT_TRUE(platform::start_program(wide(program_folder() / "Marvento"), {}));
        ASSERT_TRUE(wait_until([] { return window_exists(main_class); }, std::chrono::seconds(30)));
    }

    // The launcher's exit status, or nothing when it did not end within a minute.
    std::optional<int> run_launcher(const std::vector<std::u16string>& arguments)
    {
        // The launcher runs on its own thread so a launcher that never ends shows up as nullopt
        // rather than blocking the test. When it times out, the std::async future still waits for
        // run_program when it is destroyed.
        const std::u16string launcher = wide(program_folder() / "MarventoCommands");
        auto run = std::async(std::launch::async, [launcher, arguments] {
            return platform::run_program(launcher, arguments);
        });
        if (run.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
            return std::nullopt;
        }
        return run.get();
    }

    // Treats the path's narrow string as UTF-8 when converting it to UTF-16.
    static std::u16string wide(const fs::path& path)
    {
        return platform::utf8_to_utf16(path.string());
    }

    test_support::ScratchFolder scratch_;
};

// The main program already runs, so the command line must arrive through WM_COPYDATA. The only
// "started" line is the bare "\n" from start_main_program.
TEST_F(Launcher, HandsItsCommandLineToTheRunningMainProgramAndEnds)
{
    start_main_program();
    EXPECT_EQ(run_launcher({command_line}), 0);
    EXPECT_EQ(record("copydata"), command_line);
    EXPECT_EQ(record("started"), u"\n") << "no second main program was started";
}

TEST_F(Launcher, WithoutARunningMainProgramStartsItWithTheCommandLineAndShowsNoSplash)
{
    // The main program takes its time; a launcher showing a splash would wait for its window.
    ::setenv("STAND_IN_WINDOW_DELAY_MS", "3000", 1);
    EXPECT_EQ(run_launcher({command_line}), 0);
    EXPECT_FALSE(window_exists(main_class)) << "the launcher ended without waiting";
    ASSERT_TRUE(
        wait_until([this] { return !record("started").empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(record("started"), command_line + u"\n");
}

TEST_F(Launcher, WithAnEmptyCommandLineShowsTheSplashUntilTheMainWindowAppears)
{
    ::setenv("STAND_IN_WINDOW_DELAY_MS", "2000", 1);
    // run_launcher is itself run asynchronously, so the test can watch the splash and main windows
    // while the launcher is still running.
    auto run = std::async(std::launch::async, [this] { return run_launcher({}); });
    ASSERT_TRUE(wait_until([] { return window_exists(splash_class); }, std::chrono::seconds(30)));
    ASSERT_TRUE(wait_until([] { return window_exists(main_class); }, std::chrono::seconds(30)));
    // The splash looks for the main window every second, well before its own 20 seconds.
    EXPECT_TRUE(wait_until([] { return !window_exists(splash_class); }, std::chrono::seconds(15)));
    EXPECT_EQ(run.get(), 0);
    // A single bare line means the launcher started the main program exactly once, with an empty
    // command line.
    EXPECT_EQ(record("started"), u"\n");
}

TEST_F(Launcher, AHungMainProgramDoesNotHangTheLauncher)
{
    ::setenv("STAND_IN_HANG", "1", 1);
    ::setenv("STAND_IN_LIFETIME_MS", "90000", 1);
    start_main_program();
    EXPECT_EQ(run_launcher({command_line}), 0);
    EXPECT_EQ(record("started"), u"\n") << "a live main program is never started twice";
}

} // namespace
