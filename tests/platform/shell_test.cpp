/*
 * Checks that programs started through the shell layer get their arguments exactly as given, with
 * no splitting, expansion or redirection, and that starts which cannot happen are reported. Two
 * fixtures replace the opener through an environment variable with a small script. OpenerTest's
 * script records what it received. OpenerFailureTest's script exits as told, so the tests can
 * check when a failure notice is posted to a window. A notice names the window, a private message
 * id and a watched time in milliseconds; the window learns an opener's failing exit code only when
 * the opener ends within that time.
 */
#include "platform/device/shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/device/clock.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for_file.h"

namespace {

// Arguments that a command shell would split, expand or redirect.
const std::string tricky_names[] = {
    "two words",
    "semi;colon && amp | pipe",
    "$(echo subst) `echo back` $HOME ${x}",
    "quotes ' \" and \\ backslash",
    "glob * ? [a-z] ~",
    "redirect > out < in 2>&1",
    "-starts-with-dash",
};

using test_support::wait_for_file;

// An opener that records its arguments, one per line, instead of starting a browser.
class OpenerTest : public ::testing::Test {
protected:
    OpenerTest()
    {
        // The script writes each argument on its own line to opened.tmp and then renames it to
        // opened. Because of the rename, opened() waits only for the file to exist and never reads
        // a half-written list.
        folder_.write("opener", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                    folder_.path().string() + "/opened.tmp\"\nmv \"" +
                                    folder_.path().string() + "/opened.tmp\" \"" +
                                    folder_.path().string() + "/opened\"\n");
        // owner_all includes execute permission; without it the opener could not be started as a
        // program.
        std::filesystem::permissions(folder_.path() / "opener", std::filesystem::perms::owner_all);
        ::setenv("MARVENTO_OPENER", (folder_.path() / "opener").c_str(), 1);
    }
    // Unsetting the variable keeps later tests from inheriting this fixture's script.
    ~OpenerTest() override { ::unsetenv("MARVENTO_OPENER"); }

    std::string opened()
    {
        // EXPECT rather than ASSERT, so a timeout is recorded and the read below still returns
        // whatever is there.
        EXPECT_TRUE(wait_for_file(folder_.path() / "opened"));
        return folder_.read("opened");
    }

    test_support::ScratchFolder folder_;
};

// If any argument were split or expanded, touch would create other names. Checking each name and
// the total count of seven entries catches both missing and extra files; "two words", for example,
// would give two files.
TEST(Shell, ArgumentsArriveUnchanged)
{
    test_support::ScratchFolder folder;
    std::vector<std::u16string> arguments;
    for (const std::string& name : tricky_names)
        arguments.push_back(folder.wide(name));
    // An empty optional means the program could not be run at all; otherwise the value is its exit
    // status.
    const std::optional<int> status = platform::run_program(u"/usr/bin/touch", arguments);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    for (const std::string& name : tricky_names)
        EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              static_cast<long>(std::size(tricky_names)));
}

TEST(Shell, ProgramsAreFoundOnPathAndFailuresReported)
{
    // Bare names are found on PATH, and exit statuses come back as they are: 0 from true and 1
    // from false. A program that cannot be found gives no value, from both run_program and
    // start_program.
    EXPECT_EQ(platform::run_program(u"true", {}), 0);
    EXPECT_EQ(platform::run_program(u"false", {}), 1);
    EXPECT_FALSE(platform::run_program(u"/no/such/program", {}));
    EXPECT_FALSE(platform::start_program(u"no-such-program-anywhere", {}));
}

TEST(Shell, StartedProgramRunsOnItsOwn)
{
    test_support::ScratchFolder folder;
    // start_program returns without waiting, so the test polls for the file that touch creates.
    ASSERT_TRUE(platform::start_program(u"/usr/bin/touch", {folder.wide("made")}));
    EXPECT_TRUE(wait_for_file(folder.path() / "made"));
}

TEST(Shell, OpenStartsAProgramWithTheWholeArgumentText)
{
    test_support::ScratchFolder folder;
    // shell_open hands the whole parameter text over as one argument, so blanks and shell
    // characters end up in one file name.
    const std::string name = "one argument; with $(blanks) & `more`";
    ASSERT_TRUE(platform::shell_open(u"/usr/bin/touch", folder.wide(name)));
    EXPECT_TRUE(wait_for_file(folder.path() / name));
}

TEST(Shell, OpenTakesAProgramNameEndingInExeAsTheProgram)
{
    test_support::ScratchFolder folder;
    std::filesystem::create_symlink("/usr/bin/touch", folder.path() / "Tool");
    // Given Tool.exe, shell_open starts the program Tool, which here is a link to touch.
    // Missing.exe, a missing plain name and an empty name all fail.
    ASSERT_TRUE(platform::shell_open(folder.wide("Tool.exe"), folder.wide("made")));
    EXPECT_TRUE(wait_for_file(folder.path() / "made"));
    EXPECT_FALSE(platform::shell_open(folder.wide("Missing.exe"), u""));
    EXPECT_FALSE(platform::shell_open(folder.wide("missing"), u""));
    EXPECT_FALSE(platform::shell_open(u"", u""));
}

TEST_F(OpenerTest, DocumentsGoToTheOpener)
{
    folder_.write("help.htm", "<html></html>");
    // A document goes to the opener as its only argument. The parameter text "ignored" is not
    // passed, so the recorded output is exactly one line.
    ASSERT_TRUE(platform::shell_open(folder_.wide("help.htm"), u"ignored"));
    EXPECT_EQ(opened(), (folder_.path() / "help.htm").string() + "\n");
}

TEST_F(OpenerTest, WebLinksGoToTheOpenerUnchanged)
{
    const std::u16string link = u"https://example.org/a b?c=1&d=$(x);e`f`";
    ASSERT_TRUE(platform::open_web_address(link));
    EXPECT_EQ(opened(), "https://example.org/a b?c=1&d=$(x);e`f`\n");
}

// Only http and https, matched without regard to case and with something after "://", count as web
// addresses. A leading blank or dash, or another scheme, is refused, so open_web_address starts no
// opener and no record file appears.
TEST_F(OpenerTest, OnlyWebLinksAreOpened)
{
    struct Case {
        const char16_t* address;
        bool opens;
    };
    const Case cases[] = {
        {u"http://example.org", true},
        {u"HTTPS://EXAMPLE.ORG/", true},
        {u"http://", false},
        {u"https://", false},
        {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"/usr/bin/xterm", false},
        {u"-e http://x", false},
        {u" http://x", false},
        {u"ftp://example.org", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::is_web_address(c.address), c.opens);
    EXPECT_FALSE(platform::open_web_address(u"file:///etc/passwd"));
    EXPECT_FALSE(platform::open_web_address(u"javascript:alert(1)"));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "opened"));
}

// A window that takes what the shell tells of an opener's early failure.
class OpenerFailureTest : public ::testing::Test {
protected:
    // A private message id, used only to filter peek_message in told().
    static constexpr std::uint32_t failed = platform::WM_USER + 7;

    OpenerFailureTest()
    {
        // A popup with the default procedure is enough, because the test reads the notice from the
        // queue rather than handling it.
        platform::register_class(
            platform::WindowClass{u"OpenerFailureTest", &platform::default_window_proc});
        platform::CreateInfo info;
        info.class_name = u"OpenerFailureTest";
        info.style = platform::WS_POPUP;
        window_ = platform::create_window(info);
    }
    ~OpenerFailureTest() override { platform::destroy_window(window_); }

    // An opener that runs the shell text given.
    void use_opener(const std::string& script)
    {
        folder_.write("opener", "#!/bin/sh\n" + script + "\n");
        std::filesystem::permissions(folder_.path() / "opener", std::filesystem::perms::owner_all);
        // Emplacing into the optional drops any earlier ScopedEnvironment before a new one sets
        // the variable, so a second call to use_opener replaces the first one's setting.
        opener_.emplace("MARVENTO_OPENER", (folder_.path() / "opener").string());
    }

    platform::OpenerFailureNotice notice(std::uint64_t within_ms = 5000) const
    {
        return platform::OpenerFailureNotice{window_, failed, within_ms};
    }

    // The code the window was told, once it came; nothing when none came within the time.
    std::optional<platform::WParam> told(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        // Polls the queue every 5 ms for the failed message only, until the limit passes; the code
        // the shell posted comes in wparam.
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            platform::Message msg;
            if (platform::peek_message(msg, window_, failed, failed))
                return msg.wparam;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

    test_support::ScratchFolder folder_;
    std::optional<test_support::ScopedEnvironment> opener_;
    platform::WindowHandle window_ = 0;
};

// "xdg-open" without a browser starts, then ends with 3: the window hears of it with the code,
// for a document and a web link alike, and a signal's end is told as a shell tells it.
TEST_F(OpenerFailureTest, AnOpenerThatEndsWithAFailureSoonAfterItStartedIsTold)
{
    folder_.write("help.html", "<html/>");
    use_opener("exit 3");
    ASSERT_TRUE(platform::shell_open(folder_.wide("help.html"), u"", notice()));
    EXPECT_EQ(told(), platform::WParam{3});
    ASSERT_TRUE(platform::open_web_address(u"https://maker.example/", notice()));
    EXPECT_EQ(told(), platform::WParam{3});
    use_opener("kill -TERM $$");
    ASSERT_TRUE(platform::open_web_address(u"https://maker.example/", notice()));
    // A shell reports death by a signal as 128 plus the signal number; for SIGTERM (15 on Linux)
    // that is 143.
    EXPECT_EQ(told(), platform::WParam{128 + SIGTERM});
}

// An opener that shows the page, or one that ends only after the watched time (the browser
// itself, closed by the user), tells nothing.
TEST_F(OpenerFailureTest, AnOpenerThatSucceedsOrEndsLateTellsNothing)
{
    platform::FakeClock clock;
    // Both openers write opener.started and then block until opener.go exists. The one for
    // late.example then exits 3 and the other exits 0.
    use_opener("touch \"$0.started\"; while [ ! -e \"$0.go\" ]; do sleep 0.01; done; "
               "touch \"$0.ended\"; [ \"$1\" = https://late.example/ ] && exit 3; exit 0");
    ASSERT_TRUE(platform::open_web_address(u"https://shown.example/", notice()));
    ASSERT_TRUE(platform::open_web_address(u"https://late.example/", notice()));
    ASSERT_TRUE(test_support::wait_for_file(folder_.path() / "opener.started"));
    // The test clock moves 5001 ms, one past the 5000 ms that notice() watches, while the openers
    // are still blocked. The late failure therefore ends outside the watched time and must not be
    // told.
    clock.advance(5001);
    folder_.write("opener.go", "");
    ASSERT_TRUE(test_support::wait_for_file(folder_.path() / "opener.ended"));
    // A 300 ms poll is long enough to see a notice posted after the opener ended.
    EXPECT_FALSE(told(std::chrono::milliseconds(300)));
}

} // namespace
