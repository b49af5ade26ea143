#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace test_support {

namespace {

// Runs in the forked child, so it calls only what is safe between fork and exec.
[[noreturn]] void become(char* const* argv, const ChildProcess::Streams& streams, pid_t parent)
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the death signal was set.
    if (getppid() != parent)
        _exit(127);
    if (streams.output >= 0 && dup2(streams.output, 1) < 0)
        _exit(127);
    if (!streams.error_file.empty()) {
        const int error = open(streams.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (error < 0 || dup2(error, 2) < 0)
            _exit(127);
    }
    execve(argv[0], argv, environ);
    _exit(127);
}

// Whether the group's number is still the program's: its leader, running or ended but not yet
// reaped, holds it; once the leader is reaped, the members left hold it unless a process of that
// number exists, which is then another's (the number was free and taken again).
bool group_is_ours(int leader, pid_t group)
{
    if (syscall(SYS_pidfd_send_signal, leader, 0, nullptr, 0) == 0)
        return true;
    return kill(group, 0) != 0 && errno == ESRCH;
}

// Runs in a forked child too. In a session of its own, away from the signals and the kills that
// reach the test program's group and descendants, it waits until the other end closes: without
// a word first, the test program is gone and the group is killed, while its number is still the
// group's.
[[noreturn]] void guard(int watched, int leader, pid_t group)
{
    setsid();
    if (dup2(watched, 0) < 0 || dup2(leader, 1) < 0)
        _exit(127);
    close_range(2, ~0u, 0);
    char word = 0;
    ssize_t got = 0;
    do
        got = read(0, &word, 1);
    while (got < 0 && errno == EINTR);
    if (got == 0 && group_is_ours(1, group))
        kill(-group, SIGKILL);
    _exit(0);
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> arguments, const Streams& streams)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0)
        become(argv.data(), streams, parent);
    // Set on both sides, so that the group exists whichever runs first.
    if (pid_ > 0) {
        setpgid(pid_, pid_);
        start_guard();
    }
}

// The program is reaped only here, after the kill: until then its number names it (ended or not)
// and its group, and no other process can take it.
ChildProcess::~ChildProcess()
{
    if (pid_ <= 0)
        return;
    kill(-pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    dismiss_guard();
}

// The guard is the child of a child that ends at once, so that it belongs to init and not to the
// test program's tree.
void ChildProcess::start_guard()
{
    // This C library declares the pidfd calls without C linkage, so they are made directly.
    const int leader = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (leader < 0)
        return;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        close(leader);
        return;
    }
    const pid_t middle = fork();
    if (middle == 0) {
        if (fork() == 0)
            guard(ends[0], leader, pid_);
        _exit(0);
    }
    close(leader);
    close(ends[0]);
    if (middle < 0) {
        close(ends[1]);
        return;
    }
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    guard_ = ends[1];
}

void ChildProcess::dismiss_guard()
{
    if (guard_ < 0)
        return;
    // A guard that is gone already raises no SIGPIPE.
    const char word = 'q';
    while (send(guard_, &word, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    close(guard_);
    guard_ = -1;
}

void ChildProcess::signal(int number) const
{
    if (pid_ > 0)
        kill(pid_, number);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && !ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return exit_status_;
}

// Learns how the program ended and leaves it unreaped (the destructor reaps it).
bool ChildProcess::ended()
{
    if (ended_)
        return true;
    siginfo_t info{};
    int got = 0;
    do
        got = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got != 0 || info.si_pid != pid_)
        return false;
    ended_ = true;
    if (info.si_code == CLD_EXITED)
        exit_status_ = info.si_status;
    return true;
}

} // namespace test_support
