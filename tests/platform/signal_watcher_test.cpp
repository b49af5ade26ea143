// The signal watcher: an ending signal becomes one message on the UI thread's queue, and the
// signals after it neither end the process nor post again, so a shutdown runs to its end.

#include "platform/device/signal_watcher.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace platform;

namespace {

constexpr std::uint32_t end_message = WM_USER + 40;
// Set in the environment of the process that the shutdown test starts.
constexpr const char* child_variable = "MARVENTO_SIGNAL_CHILD_FD";

LResult quiet_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    return default_window_proc(h, m, w, l);
}

WindowHandle make_window()
{
    register_class(WindowClass{u"TestSignalTarget", quiet_proc, 0, 0});
    CreateInfo info;
    info.class_name = u"TestSignalTarget";
    info.style = WS_POPUP;
    info.width = 10;
    info.height = 10;
    return create_window(info);
}

// Waits for the watcher's thread to have taken `count` signals; the test then knows every
// post that they could cause has happened.
void wait_for_signals(const SignalWatcher& watcher, int count)
{
    while (watcher.received() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The next message for the end, skipping whatever else the window system generates.
Message next_end_message(WindowHandle window)
{
    Message m;
    while (get_message(m, window, end_message, end_message) == 1) {
        if (m.message == end_message)
            break;
    }
    return m;
}

bool end_message_waiting(WindowHandle window)
{
    Message m;
    return peek_message(m, window, end_message, end_message, PM_NOREMOVE);
}

class SignalWatcherTest : public ::testing::Test {
protected:
    void TearDown() override { destroy_window(window_); }

    WindowHandle window_ = make_window();
};

TEST_F(SignalWatcherTest, FirstSignalArrivesOnTheUiThreadAndLaterOnesAreHeldBack)
{
    SignalWatcher watcher;
    ASSERT_TRUE(watcher.installed());
    watcher.deliver_to(window_, end_message);
    ::raise(SIGTERM);
    const Message m = next_end_message(window_);
    EXPECT_EQ(m.message, end_message);
    EXPECT_EQ(m.wparam, static_cast<WParam>(SIGTERM));
    EXPECT_EQ(m.window, window_);

    ::raise(SIGINT);
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    wait_for_signals(watcher, 4);
    EXPECT_FALSE(end_message_waiting(window_));
}

struct EarlySignalCase {
    const char* name;
    int signal_number;
};

class SignalBeforeTargetTest : public SignalWatcherTest,
                               public ::testing::WithParamInterface<EarlySignalCase> {};

TEST_P(SignalBeforeTargetTest, IsHeldUntilATargetIsSet)
{
    SignalWatcher watcher;
    ::raise(GetParam().signal_number);
    wait_for_signals(watcher, 1);
    EXPECT_FALSE(end_message_waiting(window_));
    watcher.deliver_to(window_, end_message);
    EXPECT_EQ(next_end_message(window_).wparam, static_cast<WParam>(GetParam().signal_number));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalBeforeTargetTest,
                         ::testing::Values(EarlySignalCase{"Interrupt", SIGINT},
                                           EarlySignalCase{"Terminate", SIGTERM},
                                           EarlySignalCase{"HangUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignalWatcherTest, SignalWhoseWindowIsGoneIsDroppedAndTheProcessLivesOn)
{
    SignalWatcher watcher;
    const WindowHandle gone = make_window();
    watcher.deliver_to(gone, end_message);
    destroy_window(gone);
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    wait_for_signals(watcher, 2);
    watcher.deliver_to(window_, end_message);
    EXPECT_FALSE(end_message_waiting(window_));
}

TEST_F(SignalWatcherTest, OneWatcherPerProcessAndTheOldHandlersComeBack)
{
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        SignalWatcher first;
        SignalWatcher second;
        EXPECT_TRUE(first.installed());
        EXPECT_FALSE(second.installed());
        ::raise(SIGTERM);
        wait_for_signals(first, 1);
        EXPECT_EQ(second.received(), 0);
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    SignalWatcher again;
    EXPECT_TRUE(again.installed());
}

// The program side of the shutdown test, run in a process of its own: it reports each step on
// the descriptor it was given, ends its loop on the end message, and then, in its "export",
// waits until the three later signals have come before it reports that it finished.
TEST(SignalWatcherChild, ShutdownRunsToItsEnd)
{
    const char* fd_text = std::getenv(child_variable);
    if (fd_text == nullptr)
        GTEST_SKIP() << "only run by the shutdown test";
    FILE* report = fdopen(std::atoi(fd_text), "w");
    ASSERT_NE(report, nullptr);
    setvbuf(report, nullptr, _IONBF, 0);
    SignalWatcher watcher;
    const WindowHandle window = make_window();
    watcher.deliver_to(window, end_message);
    std::fputs("ready\n", report);
    EXPECT_EQ(next_end_message(window).wparam, static_cast<WParam>(SIGTERM));
    std::fputs("exporting\n", report);
    wait_for_signals(watcher, 4);
    std::fputs("exported\n", report);
    destroy_window(window);
}

// Reads one line from the child's reports; "" at the end of the stream.
std::string read_line(int fd)
{
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

TEST(SignalWatcherShutdownTest, SecondSignalsDoNotCutTheShutdownShort)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(child_variable) + "=" + std::to_string(fds[1]));
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=SignalWatcherChild.ShutdownRunsToItsEnd";
    char* argv[] = {program.data(), filter.data(), nullptr};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child catches the ending signals; should this test die, nothing else ends it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);

    EXPECT_EQ(read_line(fds[0]), "ready");
    ::kill(child, SIGTERM);
    EXPECT_EQ(read_line(fds[0]), "exporting");
    ::kill(child, SIGTERM);
    ::kill(child, SIGINT);
    ::kill(child, SIGHUP);
    EXPECT_EQ(read_line(fds[0]), "exported");
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
