// The window directory and the named mutex between real processes: the test program starts
// itself again with one of the disabled IpcChild tests as the other process.

#include "platform/device/clock.h"
#include "platform/ipc/detail/ipc_wire.h"
#include "platform/ipc/ipc.h"
#include "platform/ipc/named_mutex.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/text/utf8.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace platform;

namespace {

constexpr std::uint32_t WM_COMMAND_LINE_WAITS = WM_USER + 34;

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The other process: this program running one disabled IpcChild test, with `vars` added to
// the environment. It inherits the runtime folder and the pipe `fd`.
class Child {
public:
    Child(const std::string& role, std::vector<std::string> vars)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        read_fd_ = fds[0];
        fcntl(read_fd_, F_SETFD, FD_CLOEXEC);
        vars.push_back("MARVENTO_TEST_FD=" + std::to_string(fds[1]));
        std::vector<std::string> args = {"/proc/self/exe",
                                         "--gtest_filter=IpcChild.DISABLED_" + role,
                                         "--gtest_also_run_disabled_tests"};
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        for (auto& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        close(fds[1]);
    }
    ~Child()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (read_fd_ >= 0)
            close(read_fd_);
    }
    pid_t pid() const { return pid_; }
    int read_fd() const { return read_fd_; }

    // The next byte the child writes, or 0 when none comes within `ms`.
    char read_byte(int ms)
    {
        pollfd p{read_fd_, POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, ms) == 1 && read(read_fd_, &c, 1) == 1)
            return c;
        return 0;
    }
    bool has_written() const
    {
        pollfd p{read_fd_, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }
    // True once the child has ended; its exit code then in `code` (-1 for a signal).
    bool ended(int& code)
    {
        int status = 0;
        if (reaped_) {
            code = code_;
            return true;
        }
        if (waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        reaped_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        code = code_;
        return true;
    }

private:
    pid_t pid_ = -1;
    int read_fd_ = -1;
    bool reaped_ = false;
    int code_ = 0;
};

void signal_parent(char c)
{
    const int fd = std::stoi(env("MARVENTO_TEST_FD"));
    ASSERT_EQ(1, write(fd, &c, 1));
}

WindowHandle make_window(const std::u16string& cls, const std::u16string& title, WindowProc proc,
                         WindowHandle owner = 0)
{
    register_class(WindowClass{cls, proc, 0, 0});
    CreateInfo info;
    info.class_name = cls;
    info.title = title;
    info.style = WS_POPUP | WS_VISIBLE;
    info.parent = owner;
    info.width = 100;
    info.height = 100;
    return create_window(info);
}

// Delivers this thread's messages until `done` or ten seconds.
template <class Done>
bool pump_until(Done done)
{
    const std::uint64_t deadline = monotonic_ms() + 10000;
    while (!done()) {
        if (monotonic_ms() > deadline)
            return false;
        wait_message(20);
        Message m;
        while (peek_message(m))
            dispatch_message(m);
    }
    return true;
}

WindowHandle find_remote(const std::u16string& cls)
{
    WindowHandle found = 0;
    enum_windows([&](WindowHandle h) {
        if (get_class_name(h) == cls && get_parent(h) == 0) {
            found = h;
            return false;
        }
        return true;
    });
    return found;
}

// --- The child roles --------------------------------------------------------------------------

LResult plain_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    return default_window_proc(h, m, w, l);
}

TEST(IpcChild, DISABLED_SendCommandLine)
{
    const std::u16string cls = utf8_to_utf16(env("MARVENTO_TEST_CLASS"));
    const std::u16string text = utf8_to_utf16(env("MARVENTO_TEST_TEXT"));
    const WindowHandle target = find_remote(cls);
    ASSERT_NE(0u, target);
    CopyData data;
    data.size = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
    data.bytes = text.data();
    const LResult result = send_message(target, WM_COPYDATA, 0, reinterpret_cast<LParam>(&data));
    signal_parent('R');
    EXPECT_EQ(1, result);
}

TEST(IpcChild, DISABLED_HungReceiver)
{
    make_window(utf8_to_utf16(env("MARVENTO_TEST_CLASS")), u"hung", plain_proc);
    signal_parent('Y');
    std::this_thread::sleep_for(std::chrono::seconds(30)); // never delivers; the parent kills it
}

std::atomic<WindowHandle> g_dialog{0};
std::atomic<bool> g_dialog_activated{false};

LResult dialog_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    if (m == WM_ACTIVATE && w != WA_INACTIVE && h == g_dialog)
        g_dialog_activated = true;
    return default_window_proc(h, m, w, l);
}

TEST(IpcChild, DISABLED_DialogToBringForward)
{
    const WindowHandle main = make_window(u"VestroClass_PumpTest", u"PumpTest", plain_proc);
    g_dialog = make_window(u"#32770", u"PumpTest", dialog_proc, main);
    set_active_window(main);
    g_dialog_activated = false;
    signal_parent('Y');
    ASSERT_TRUE(pump_until([] { return g_dialog_activated.load(); }));
    signal_parent(get_active_window() == g_dialog.load() ? 'A' : 'N');
    // Goes on delivering until killed, so the answer to the request still leaves this process.
    pump_until([] { return false; });
}

TEST(IpcChild, DISABLED_HoldMutex)
{
    NamedMutex mutex(utf8_to_utf16(env("MARVENTO_TEST_MUTEX")));
    ASSERT_TRUE(mutex.lock());
    signal_parent('Y');
    std::this_thread::sleep_for(std::chrono::seconds(30)); // holds it until killed
}

TEST(IpcChild, DISABLED_Nothing)
{}

// --- Hand-over of a command line ----------------------------------------------------------------

std::vector<std::u16string> g_received;
bool g_sender_had_returned = false;
int g_sender_fd = -1;

LResult receiver_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    if (m == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const CopyData*>(l);
        if (data->data == 0) {
            std::u16string text(data->size / sizeof(char16_t), u'\0');
            if (data->size)
                std::memcpy(text.data(), data->bytes, text.size() * sizeof(char16_t));
            g_received.push_back(text);
            post_message(h, WM_COMMAND_LINE_WAITS, 0, 0);
        }
        pollfd p{g_sender_fd, POLLIN, 0};
        g_sender_had_returned = g_sender_had_returned || poll(&p, 1, 0) == 1;
        return 1;
    }
    return default_window_proc(h, m, w, l);
}

TEST(Ipc, SecondProcessHandsItsCommandLineOverBeforeItsSendReturns)
{
    const WindowHandle window =
        make_window(u"VestroClass_HandOverTest", u"HandOverTest", receiver_proc);
    ASSERT_NE(0u, window);
    ASSERT_TRUE(ipc_listening());
    const std::vector<std::string> texts = {
        "\"%my_documents%/Marvento/2026-12-15.kmz\" -x \xC3\xBC\xE2\x82\xAC", ""};
    for (const std::string& text : texts) {
        g_received.clear();
        g_sender_had_returned = false;
        Child child("SendCommandLine",
                    {"MARVENTO_TEST_CLASS=VestroClass_HandOverTest", "MARVENTO_TEST_TEXT=" + text});
        ASSERT_GT(child.pid(), 0);
        g_sender_fd = child.read_fd();
        int code = -1;
        ASSERT_TRUE(pump_until([&] { return child.ended(code); }));
        EXPECT_EQ(0, code);
        EXPECT_EQ('R', child.read_byte(0));
        ASSERT_EQ(1u, g_received.size());
        EXPECT_EQ(utf8_to_utf16(text), g_received[0]);
        EXPECT_FALSE(g_sender_had_returned);
    }
    destroy_window(window);
    EXPECT_FALSE(ipc_listening());
}

TEST(Ipc, CommandLineNoticeIsQueuedWhenTheSendReturns)
{
    const WindowHandle window = make_window(u"VestroClass_QueueTest", u"QueueTest", receiver_proc);
    g_received.clear();
    Child child("SendCommandLine",
                {"MARVENTO_TEST_CLASS=VestroClass_QueueTest", "MARVENTO_TEST_TEXT=abc"});
    g_sender_fd = child.read_fd();
    // Deliver only what is sent to this thread (the wait does that), so the notice stays queued.
    int code = -1;
    const std::uint64_t deadline = monotonic_ms() + 10000;
    while (!child.ended(code) && monotonic_ms() < deadline)
        if (wait_message(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(child.ended(code));
    EXPECT_EQ(0, code);
    Message m;
    ASSERT_TRUE(peek_message(m, window, WM_COMMAND_LINE_WAITS, WM_COMMAND_LINE_WAITS));
    EXPECT_EQ((std::vector<std::u16string>{u"abc"}), g_received);
    destroy_window(window);
}

// --- A receiver that does not answer -----------------------------------------------------------

class HungReceiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        child_ = std::make_unique<Child>(
            "HungReceiver", std::vector<std::string>{"MARVENTO_TEST_CLASS=VestroClass_Hung"});
        ASSERT_EQ('Y', child_->read_byte(10000));
        socket_ = *window_socket_folder() + "/" + std::to_string(child_->pid()) + ".sock";
        set_ipc_timeout_ms(300);
    }
    void TearDown() override
    {
        chmod(socket_.c_str(), 0600);
        chmod(window_socket_folder_path().c_str(), 0700);
        set_ipc_timeout_ms(5000);
    }
    static std::string window_socket_folder_path()
    {
        return test_support::runtime_folder().string() + "/marvento/windows";
    }

    std::unique_ptr<Child> child_;
    std::string socket_;
};

TEST_F(HungReceiver, SenderGivesUpAfterTheTimeOut)
{
    const WindowHandle target = find_remote(u"VestroClass_Hung");
    ASSERT_NE(0u, target); // the listing does not need the receiver's UI thread
    EXPECT_EQ(u"hung", get_window_text(target));
    EXPECT_TRUE(is_window(target));
    const std::u16string text = u"never read";
    CopyData data{0, static_cast<std::uint32_t>(text.size() * 2), text.data()};
    const std::uint64_t start = detail::real_ms();
    EXPECT_EQ(0, send_message(target, WM_COPYDATA, 0, reinterpret_cast<LParam>(&data)));
    const std::uint64_t took = detail::real_ms() - start;
    EXPECT_GE(took, 250u);
    EXPECT_LT(took, 3000u);
    LResult result = 7;
    EXPECT_FALSE(send_message_timeout(target, WM_COPYDATA, 0, reinterpret_cast<LParam>(&data), 100,
                                      &result));
    EXPECT_EQ(7, result);
    EXPECT_EQ(0, send_message(target, WM_USER + 1, 0, 0)); // only WM_COPYDATA crosses
    EXPECT_FALSE(post_message(target, WM_USER + 1, 0, 0));
}

TEST_F(HungReceiver, SocketsAndFoldersThatAreNotPrivateAreRefused)
{
    ASSERT_NE(0u, find_remote(u"VestroClass_Hung"));
    struct Case {
        const char* what;
        std::string path;
        mode_t mode;
        mode_t good;
    };
    const std::vector<Case> cases = {
        {"socket 0666", socket_, 0666, 0600},
        {"socket 0660", socket_, 0660, 0600},
        {"socket 0700", socket_, 0700, 0600},
        {"folder 0755", window_socket_folder_path(), 0755, 0700},
        {"folder 0711", window_socket_folder_path(), 0711, 0700},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, chmod(c.path.c_str(), c.mode));
        EXPECT_EQ(0u, find_remote(u"VestroClass_Hung")) << c.what;
        ASSERT_EQ(0, chmod(c.path.c_str(), c.good));
        EXPECT_NE(0u, find_remote(u"VestroClass_Hung")) << c.what;
    }
}

TEST_F(HungReceiver, SocketsOfAnotherOwnerAreRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "giving a socket to another user needs root";
    ASSERT_EQ(0, chown(socket_.c_str(), 65534, 65534));
    EXPECT_EQ(0u, find_remote(u"VestroClass_Hung"));
    ASSERT_EQ(0, chown(socket_.c_str(), 0, 0));
    EXPECT_NE(0u, find_remote(u"VestroClass_Hung"));
}

TEST_F(HungReceiver, PeersOfAnotherUserGetNoAnswer)
{
    if (getuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    // Open the way for that user, so only the listener's own check can stop it.
    const std::string root = test_support::scratch_root().string();
    const std::string base = test_support::runtime_folder().string();
    const std::vector<std::string> way = {root, base, base + "/marvento",
                                          base + "/marvento/windows"};
    for (const std::string& folder : way)
        ASSERT_EQ(0, chmod(folder.c_str(), 0711));
    ASSERT_EQ(0, chmod(socket_.c_str(), 0666));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_.c_str(), sizeof addr.sun_path - 1);
    std::uint8_t header[detail::ipc_header_size] = {};
    const std::uint32_t fields[4] = {detail::ipc_magic, 1, 0, 0};
    std::memcpy(header, fields, sizeof fields);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only system calls from here: the parent has other threads.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            _exit(3);
        // The listener may cut the connection before the request is even written.
        if (send(fd, header, sizeof header, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof header))
            _exit(0);
        std::uint8_t answer[detail::ipc_header_size];
        _exit(read(fd, answer, sizeof answer) > 0 ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    for (const std::string& folder : way)
        chmod(folder.c_str(), 0700);
    chmod(socket_.c_str(), 0600);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_NE(0u, find_remote(u"VestroClass_Hung")); // and the directory still works for us
}

TEST_F(HungReceiver, OversizedRequestsAreRefusedAtBothEnds)
{
    const WindowHandle target = find_remote(u"VestroClass_Hung");
    ASSERT_NE(0u, target);
    std::vector<char> big(ipc_max_copy_data + 1);
    CopyData data{0, static_cast<std::uint32_t>(big.size()), big.data()};
    const std::uint64_t start = detail::real_ms();
    EXPECT_EQ(0, send_message(target, WM_COPYDATA, 0, reinterpret_cast<LParam>(&data)));
    EXPECT_LT(detail::real_ms() - start, 250u); // refused before asking

    // A peer that announces too much is cut off without an answer.
    const int fd = detail::connect_socket(socket_, detail::real_ms() + 1000);
    ASSERT_GE(fd, 0);
    std::uint8_t header[detail::ipc_header_size] = {};
    const std::uint32_t fields[4] = {detail::ipc_magic, 2, 1, ipc_max_copy_data + 1};
    std::memcpy(header, fields, sizeof fields);
    ASSERT_EQ(static_cast<ssize_t>(sizeof header), send(fd, header, sizeof header, MSG_NOSIGNAL));
    detail::IpcAnswer answer;
    EXPECT_FALSE(detail::read_answer(fd, answer, 0, detail::real_ms() + 2000));
    close(fd);
}

// --- Bringing a dialog of another process to the front -------------------------------------------

TEST(Ipc, DialogOfAnotherProcessIsBroughtToTheFront)
{
    Child child("DialogToBringForward", {});
    ASSERT_EQ('Y', child.read_byte(10000));
    WindowHandle dialog = 0, main = 0;
    enum_windows([&](WindowHandle h) {
        if (get_class_name(h) == u"#32770" && get_window_text(h) == u"PumpTest")
            dialog = h;
        if (get_class_name(h) == u"VestroClass_PumpTest")
            main = h;
        return true;
    });
    ASSERT_NE(0u, dialog);
    ASSERT_NE(0u, main);
    EXPECT_EQ(main, get_parent(dialog)); // an owned window counts as having a parent
    EXPECT_EQ(0u, get_parent(main));
    EXPECT_EQ(dialog, find_window(u"#32770"));
    EXPECT_TRUE(set_foreground_window(dialog));
    EXPECT_EQ('A', child.read_byte(10000));
}

TEST(Ipc, SocketOfADeadProcessIsRemoved)
{
    pid_t dead;
    {
        Child child("Nothing", {});
        int code = -1;
        const std::uint64_t deadline = monotonic_ms() + 10000;
        while (!child.ended(code) && monotonic_ms() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        dead = child.pid();
    }
    const std::string path = *window_socket_folder() + "/" + std::to_string(dead) + ".sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    close(fd); // bound, never listening: the file stays behind like a crashed program's
    ASSERT_EQ(0, chmod(path.c_str(), 0600));
    EXPECT_EQ(0u, find_remote(u"VestroClass_Anything"));
    struct stat st {};
    EXPECT_NE(0, lstat(path.c_str(), &st));
}

// --- Named mutex and the runtime folder ----------------------------------------------------------

TEST(NamedMutex, HoldersOfOneNameExcludeEachOtherEvenInOneProcess)
{
    NamedMutex a(u"VestroClass_Marvento");
    NamedMutex b(u"VestroClass_Marvento");
    NamedMutex other(u"VestroClass_Other");
    ASSERT_TRUE(a.valid());
    ASSERT_TRUE(a.lock());
    EXPECT_TRUE(a.held());
    EXPECT_FALSE(b.try_lock());
    EXPECT_TRUE(other.try_lock());
    a.unlock();
    a.unlock(); // a second release does nothing
    EXPECT_TRUE(b.try_lock());
    b.unlock();
}

TEST(NamedMutex, NamesCannotLeaveTheFolder)
{
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"VestroClass_Marvento", "VestroClass_Marvento.lock"},
        {u"../evil", "%2E.%2Fevil.lock"},
        {u"a/b\\c d", "a%2Fb%5Cc%20d.lock"},
        {u"..", "%2E..lock"},
        {u"Gr\u00FC\u00DFe", "Gr%C3%BC%C3%9Fe.lock"},
        {u"", ".lock"},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(file, NamedMutex::file_name(name));
}

TEST(NamedMutex, AnotherProcessWaitsUntilTheHolderDies)
{
    Child child("HoldMutex", {"MARVENTO_TEST_MUTEX=VestroClass_Handover"});
    ASSERT_EQ('Y', child.read_byte(10000));
    NamedMutex mutex(u"VestroClass_Handover");
    EXPECT_FALSE(mutex.try_lock());
    std::atomic<bool> locked{false};
    std::thread waiter([&] { locked = mutex.lock(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(locked.load());
    kill(child.pid(), SIGKILL);
    waiter.join();
    EXPECT_TRUE(locked.load());
    mutex.unlock();
}

TEST(RuntimeFolder, FoldersMustBeOursAndPrivate)
{
    const std::string base = test_support::runtime_folder().string();
    ASSERT_TRUE(runtime_folder().has_value());
    EXPECT_EQ(base + "/marvento", *runtime_folder());
    EXPECT_EQ(base + "/marvento/windows", *window_socket_folder());
    EXPECT_TRUE(is_private_folder(base + "/marvento"));

    ASSERT_EQ(0, chmod((base + "/marvento").c_str(), 0750));
    EXPECT_FALSE(runtime_folder().has_value());
    EXPECT_FALSE(NamedMutex(u"x").valid());
    ASSERT_EQ(0, chmod((base + "/marvento").c_str(), 0700));

    unlink((base + "/link").c_str());
    ASSERT_EQ(0, symlink((base + "/marvento").c_str(), (base + "/link").c_str()));
    EXPECT_FALSE(is_private_folder(base + "/link"));
    EXPECT_FALSE(is_private_folder(base + "/missing"));
}

} // namespace
