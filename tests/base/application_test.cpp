/*
 * Exercises os::Application in one process and across two: it is the single instance and owns a
 * hidden scheduler window, and show_running_instance_open_bracket either takes a named mutex when
 * nothing is running, or hands the command line by WM_COPYDATA to a top-level window of the app's
 * class, or brings a dialog titled with the name to the front. receiver_proc plays the receiving
 * window, collecting each text in received and, in child processes, also writing it to
 * received_file. The two-process tests start this same test binary again, with a role given by
 * environment variable. Parent and child keep in step through marker files ("ready", "release",
 * "received", "done") in a shared sandbox folder, each side waiting for a file the other writes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/active/c_active.h"
#include "base/active/c_active_scheduler.h"
#include "base/os/application.h"
#include "platform/device/shell.h"
#include "platform/files/special_folders.h"
#include "platform/ipc/ipc.h"
#include "platform/ipc/named_mutex.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "support/scheduler_sandbox.h"
#include "tests/support/log_reader.h"
#include "tests/support/wait_for_file.h"

namespace {

const std::u16string app_name = u"Marvento";
// The class name the bracket derives from app_name: get_class_name reports only the "VestroClass_"
// prefix before any name is given, and this full name afterwards.
const std::u16string app_class = u"VestroClass_Marvento";
// Blanks, quotes, backslashes and letters beyond ASCII travel unchanged.
const std::u16string handed_command_line =
    u"-open \"C:\\Tracks\\2026-12-15.kmz\" Gr\u00fc\u00dfe \U0001F3BF";

// --- The receiving end: a top-level window of the main program's class ----------------------

// What the receiving window got by WM_COPYDATA, and where it also writes it (child processes).
std::vector<std::u16string> received;
// Empty in the one-process tests, so only received is filled; play_running_instance points it at
// the shared folder's "received" file.
std::filesystem::path received_file;

platform::LResult receiver_proc(platform::WindowHandle window, std::uint32_t message,
                                platform::WParam wparam, platform::LParam lparam)
{
    if (message == platform::WM_COPYDATA) {
        // For WM_COPYDATA, lparam carries a pointer to the sender's CopyData.
        const auto* data = reinterpret_cast<const platform::CopyData*>(lparam);
        // size counts bytes and each char16_t is two bytes, so 10 bytes give 5 characters.
        std::u16string text(static_cast<const char16_t*>(data->bytes), data->size / 2);
        received.push_back(text);
        if (!received_file.empty()) {
            // Written before the answer, so the sender finds it as soon as its call returns.
            std::ofstream out(received_file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(text.data()),
                      static_cast<std::streamsize>(text.size() * 2));
        }
        // Answers 1 to the copy; every other message goes to the default procedure.
        return 1;
    }
    return platform::default_window_proc(window, message, wparam, lparam);
}

// Binds each class the tests create windows of to receiver_proc, so any window of app_class can
// take a WM_COPYDATA.
void register_class(const std::u16string& name)
{
    platform::WindowClass window_class;
    window_class.name = name;
    window_class.procedure = &receiver_proc;
    platform::register_class(window_class);
}

// By default a parentless popup, i.e. a top-level window; WS_CHILD or a parent yields the child
// and owned windows the bracket has to skip.
platform::WindowHandle make_window(const std::u16string& class_name, const std::u16string& title,
                                   std::uint32_t style = platform::WS_POPUP,
                                   platform::WindowHandle parent = 0)
{
    register_class(class_name);
    platform::CreateInfo info;
    info.class_name = class_name;
    info.title = title;
    info.style = style;
    info.parent = parent;
    return platform::create_window(info);
}

// Widens each byte to one char16_t, which is right only for ASCII; "42" becomes u"42".
std::u16string platform_text(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

using test_support::wait_for_file;

// Creates or truncates the file; the other process waits for it to appear.
void touch(const std::filesystem::path& path, const std::string& text = "")
{
    std::ofstream(path) << text;
}

// --- In one process ---------------------------------------------------------------------------

class Application : public testing::Test {
protected:
    // received is global, so it is emptied after each test to keep one test's texts out of the
    // next.
    void TearDown() override { received.clear(); }

    test_support::SchedulerSandbox sandbox_;
    // An arbitrary handle value, checked to come back unchanged from get_hinstance.
    os::Application application_{0x1234};
};

TEST_F(Application, IsTheOneInstanceWithItsSchedulerWindow)
{
    EXPECT_EQ(os::Application::instance(), &application_);
    EXPECT_EQ(application_.get_hinstance(), 0x1234u);
    const platform::WindowHandle hidden = application_.get_scheduler().window();
    ASSERT_TRUE(platform::is_window(hidden));
    EXPECT_EQ(platform::get_class_name(hidden), u"CActiveSchedulerClass");
    EXPECT_EQ(platform::get_window_text(hidden), u"CActiveScheduler");
    EXPECT_FALSE(platform::is_window_visible(hidden));
    // No name has been given yet, so the class name is only the prefix.
    EXPECT_EQ(application_.get_class_name(), u"VestroClass_");
}

TEST_F(Application, WithoutARunningInstanceTheBracketHoldsTheMutexUntilReleased)
{
    // false means no running instance was found and the named mutex is now held, so another handle
    // on it cannot lock it.
    EXPECT_FALSE(application_.show_running_instance_open_bracket(u"x", app_name));
    EXPECT_EQ(application_.get_class_name(), app_class);
    EXPECT_EQ(application_.get_title(), app_name);
    platform::NamedMutex other(app_class);
    ASSERT_TRUE(other.valid());
    EXPECT_FALSE(other.try_lock());
    application_.release_instance_mutex();
    // A second release is tolerated; afterwards the mutex is free for another handle.
    application_.release_instance_mutex();
    EXPECT_TRUE(other.try_lock());
    other.unlock();
}

TEST_F(Application, RunningWindowGetsExactlyTheCommandLine)
{
    const platform::WindowHandle running = make_window(app_class, u"Marvento");
    ASSERT_NE(running, 0u);
    // Both the full command line and an empty one must arrive character for character; the mutex
    // is released after each round so the next round starts as the first did.
    for (const std::u16string& command_line : {handed_command_line, std::u16string()}) {
        received.clear();
        EXPECT_TRUE(application_.show_running_instance_open_bracket(command_line, app_name));
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], command_line);
        application_.release_instance_mutex();
    }
    platform::destroy_window(running);
}

TEST_F(Application, ChildAndOwnedWindowsOfTheClassAreIgnored)
{
    const platform::WindowHandle top = make_window(u"OtherClass", u"Other");
    const platform::WindowHandle child =
        make_window(app_class, u"Marvento", platform::WS_CHILD, top);
    const platform::WindowHandle owned =
        make_window(app_class, u"Marvento", platform::WS_POPUP, top);
    ASSERT_NE(child, 0u);
    ASSERT_NE(owned, 0u);
    // Only a top-level window of the class counts, so with just a child and an owned popup the
    // call finds no instance.
    EXPECT_FALSE(application_.show_running_instance_open_bracket(u"x", app_name));
    EXPECT_TRUE(received.empty());
    platform::destroy_window(top);
}

TEST_F(Application, DialogTitledWithTheNameIsBroughtToTheFront)
{
    const platform::WindowHandle other = make_window(u"OtherClass", u"Other");
    // "#32770" is the standard dialog class; of the two dialogs only the one titled with the app
    // name may be picked.
    const platform::WindowHandle dialog = make_window(u"#32770", u"Marvento");
    const platform::WindowHandle stranger = make_window(u"#32770", u"Something else");
    platform::show_window(dialog, platform::SW_SHOW);
    platform::show_window(other, platform::SW_SHOW);
    ASSERT_NE(platform::get_foreground_window(), dialog);
    // A dialog is brought to the front and the call reports true without sending any text.
    EXPECT_TRUE(application_.show_running_instance_open_bracket(u"x", app_name));
    EXPECT_EQ(platform::get_foreground_window(), dialog);
    EXPECT_TRUE(received.empty());
    for (platform::WindowHandle window : {other, dialog, stranger})
        platform::destroy_window(window);
}

TEST_F(Application, NameOfTwentySixCharactersIsAccepted)
{
    EXPECT_FALSE(application_.show_running_instance_open_bracket(u"", std::u16string(26, u'n')));
    // 26 name characters plus the 12-character prefix make 38; one more is fatal, as a death test
    // below shows.
    EXPECT_EQ(application_.get_class_name().size(), 38u);
}

class Completion : public CActive {
    void RunL() override {}
    void DoCancel() override {}
};

TEST(ApplicationLog, CompletionsAndDestructionStepsAreLogged)
{
    int completed_id = 0;
    test_support::SchedulerSandbox sandbox;
    // The sandbox gets a registry file that sets Log, and the app path points at the sandbox, so
    // the log is written there.
    std::ofstream(sandbox.folder() / "registry")
        << "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000001\n";
    platform::set_app_path_for_tests(platform_text(sandbox.folder().string()));
    {
        os::Application application(0);
        // Tracing is turned on before the completion so its SetActive, Notify and RunL entries are
        // written.
        application.get_scheduler().set_trace_log(true);
        Completion completion;
        completion.SetActive();
        completion.Notify();
        test_support::pump_messages();
        completed_id = completion.id();
    }
    const std::filesystem::path log_path = test_support::log_path();
    platform::set_app_path_for_tests(u"");
    // The log begins with the UTF-16 little-endian byte order mark.
    EXPECT_TRUE(test_support::ScratchFolder::read_file(log_path).starts_with("\xFF\xFE"));
    const std::u16string log = test_support::read_utf16(log_path);
    const std::u16string id = platform_text(std::to_string(completed_id));
    const std::size_t set_active = log.find(u"CActive::SetActive() " + id + u"\n");
    const std::size_t notified = log.find(u"In CActive::Notify() " + id + u"\n");
    const std::size_t run = log.find(u"CActive::RunL() " + id + u"\n");
    ASSERT_NE(run, std::u16string::npos);
    EXPECT_LT(set_active, notified);
    EXPECT_LT(notified, run);
    std::size_t at = run;
    for (const char16_t* step :
         {u" Application::~Application 1\n", u" Application::~Application 2\n",
          u" Application::~Application 3\n", u" Application::~Application 4\n"}) {
        const std::size_t found = log.find(step, at);
        ASSERT_NE(found, std::u16string::npos) << "step missing or out of order";
        EXPECT_TRUE(found > 0 && log[found - 1] >= u'0' && log[found - 1] <= u'9');
        // Each step is searched from the previous hit, so the four must appear in this order.
        at = found;
    }
}

class ApplicationDeathTest : public Application {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Any end other than a normal exit with code 0 counts, including death by a signal.
bool non_zero_exit(int status)
{
    return !testing::ExitedWithCode(0)(status);
}

TEST_F(ApplicationDeathTest, SecondApplicationObjectIsFatal)
{
    // The fixture already holds an Application, so constructing another one aborts.
    EXPECT_EXIT(os::Application second(0), non_zero_exit,
                "Application::Application: instance != 0");
}

TEST_F(ApplicationDeathTest, NameOfTwentySevenCharactersIsFatal)
{
    EXPECT_EXIT(application_.show_running_instance_open_bracket(u"", std::u16string(27, u'n')),
                non_zero_exit, "Application name is too long. Sorry.");
}

// --- Two processes ----------------------------------------------------------------------------
//
// The test program starts itself again to play one side; the role and the shared folder come
// by environment variables.

const char role_variable[] = "MARVENTO_TEST_ROLE";
// The role and the folder reach the child by environment because the child is this same binary
// started again.
const char folder_variable[] = "MARVENTO_TEST_FOLDER";

std::filesystem::path shared_folder()
{
    const char* folder = std::getenv(folder_variable);
    return folder ? folder : "";
}

// The running main program: takes the bracket, shows its window, releases the mutex and
// serves its queue until it got a command line. "hung" stops serving once its window exists,
// until the parent lets it go.
void play_running_instance(bool hung)
{
    os::Application application(0);
    ASSERT_FALSE(application.show_running_instance_open_bracket(u"", app_name));
    // Set before the window exists, so the very first WM_COPYDATA is also written to the file.
    received_file = shared_folder() / "received";
    const platform::WindowHandle window = make_window(app_class, u"Marvento");
    ASSERT_NE(window, 0u);
    application.release_instance_mutex();
    // Touched only after the window exists and the mutex is released, so the second start finds
    // the window at once.
    touch(shared_folder() / "ready");
    // A hung instance serves no messages, so the second start's copy stays unanswered until its
    // time-out.
    if (hung) {
        EXPECT_TRUE(wait_for_file(shared_folder() / "release"));
    } else {
        EXPECT_TRUE(test_support::pump_until([] { return !received.empty(); }));
    }
    platform::destroy_window(window);
    // The parent cannot see the child's test result, so "done" carries "failed" or "ok".
    touch(shared_folder() / "done", testing::Test::HasFailure() ? "failed" : "ok");
}

// The second start: finds the running instance, hands its command line over and ends.
void play_second_start(bool expect_delivery)
{
    // The second start waits at most 400 ms for the running window to answer.
    platform::set_ipc_timeout_ms(400);
    os::Application application(0);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(application.show_running_instance_open_bracket(handed_command_line, app_name));
    const auto took = std::chrono::steady_clock::now() - before;
    if (expect_delivery) {
        // The receiver has the text by the time the call returns.
        EXPECT_EQ(test_support::read_utf16(shared_folder() / "received"), handed_command_line);
    } else {
        EXPECT_FALSE(std::filesystem::exists(shared_folder() / "received"));
        // The time-out counts whole milliseconds of the platform's clock, which may have been a
        // fraction of one into its tick when the wait began.
        EXPECT_GE(took, std::chrono::milliseconds(399));
    }
    // Four seconds is far above the time-out, so an unbounded wait fails here.
    EXPECT_LT(took, std::chrono::seconds(4));
}

// DISABLED_ keeps it out of normal runs; it runs only in a child started with child_arguments.
TEST(ApplicationProcess, DISABLED_Child)
{
    const char* role = std::getenv(role_variable);
    ASSERT_NE(role, nullptr);
    const std::string name = role;
    if (name == "running")
        play_running_instance(false);
    else if (name == "hung")
        play_running_instance(true);
    else if (name == "second")
        play_second_start(true);
    else if (name == "second-to-hung")
        play_second_start(false);
    else
        FAIL() << "unknown role " << name;
}

class TwoProcesses : public testing::Test {
protected:
    // Children inherit the environment, so every child started from this test finds the sandbox
    // folder.
    void SetUp() override { setenv(folder_variable, sandbox_.folder().c_str(), 1); }

    static std::vector<std::u16string> child_arguments()
    {
        return {u"--gtest_filter=ApplicationProcess.DISABLED_Child",
                u"--gtest_also_run_disabled_tests"};
    }
    static std::u16string program()
    {
        const std::string path = MARVENTO_BINARY_DIR "/tests/base/test_base_application_test";
        return std::u16string(path.begin(), path.end());
    }
    bool start(const char* role)
    {
        setenv(role_variable, role, 1);
        // start_program returns without waiting for the child, whereas run_program waits and
        // yields its exit code.
        return platform::start_program(program(), child_arguments());
    }
    std::optional<int> run(const char* role)
    {
        setenv(role_variable, role, 1);
        return platform::run_program(program(), child_arguments());
    }
    std::string read_done()
    {
        // Reads the first word, "ok" or "failed"; text stays empty if the file cannot be opened.
        std::ifstream in(sandbox_.folder() / "done");
        std::string text;
        in >> text;
        return text;
    }

    test_support::SchedulerSandbox sandbox_;
};

TEST_F(TwoProcesses, SecondStartHandsItsCommandLineToTheRunningInstanceAndEnds)
{
    ASSERT_TRUE(start("running"));
    ASSERT_TRUE(wait_for_file(sandbox_.folder() / "ready"));
    // The second start runs to its end, so the receiver has the text before "done" is awaited.
    EXPECT_EQ(run("second"), std::optional<int>(0));
    ASSERT_TRUE(wait_for_file(sandbox_.folder() / "done"));
    EXPECT_EQ(read_done(), "ok");
    EXPECT_EQ(test_support::read_utf16(sandbox_.folder() / "received"), handed_command_line);
}

TEST_F(TwoProcesses, SecondStartGivesUpOnAHungInstanceAfterTheTimeOut)
{
    ASSERT_TRUE(start("hung"));
    ASSERT_TRUE(wait_for_file(sandbox_.folder() / "ready"));
    EXPECT_EQ(run("second-to-hung"), std::optional<int>(0));
    // Released only after the second start has given up, so the hung child stays unresponsive
    // throughout the wait.
    touch(sandbox_.folder() / "release");
    ASSERT_TRUE(wait_for_file(sandbox_.folder() / "done"));
    EXPECT_EQ(read_done(), "ok");
}

} // namespace
