#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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

// Runs in a forked child too. In a session of its own, away from the signals and the kills that
// reach the test program's group and descendants, it waits until the other end closes: without
// a word first, the test program is gone and the group is killed.
[[noreturn]] void guard(int watched, pid_t group)
{
    setsid();
    if (dup2(watched, 0) < 0)
        _exit(127);
    close_range(1, ~0u, 0);
    char word = 0;
    ssize_t got = 0;
    do
        got = read(0, &word, 1);
    while (got < 0 && errno == EINTR);
    if (got == 0)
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

ChildProcess::~ChildProcess()
{
    if (pid_ <= 0)
        return;
    kill(-pid_, SIGKILL);
    if (!reaped_)
        reap(true);
    dismiss_guard();
}

// The guard is the child of a child that ends at once, so that it belongs to init and not to the
// test program's tree.
void ChildProcess::start_guard()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    const pid_t middle = fork();
    if (middle == 0) {
        if (fork() == 0)
            guard(ends[0], pid_);
        _exit(0);
    }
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
    if (pid_ > 0 && !reaped_)
        kill(pid_, number);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && !reap(false) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return exit_status_;
}

bool ChildProcess::reap(bool block)
{
    if (reaped_)
        return true;
    int status = 0;
    pid_t ended = 0;
    do
        ended = waitpid(pid_, &status, block ? 0 : WNOHANG);
    while (ended < 0 && errno == EINTR);
    if (ended != pid_)
        return false;
    reaped_ = true;
    if (WIFEXITED(status))
        exit_status_ = WEXITSTATUS(status);
    return true;
}

} // namespace test_support
