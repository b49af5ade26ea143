#pragma once

// A program a test starts: the recorder, the launcher, the replay of a receiver's log. It runs in
// a process group of its own, which ends with it however the test program ends (a failed
// assertion, a crash, a signal, a time-out): a recorder left running would take over the
// pseudo-terminals that later tests are given. The kernel kills the program itself when the
// thread that started it dies; what the program started in turn (the recorder a launcher
// starts, which outlives the launcher) is killed with the group by a guard, a process outside
// the test program's tree, once the test program is gone without ending the group itself, and
// only while the group's number is still the group's.
//
//   ChildProcess replay({"nmea-replay", log}, {.output = pipe_end});
//   replay.signal(SIGTERM);
//   replay.wait(std::chrono::seconds(5));

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class ChildProcess {
public:
    struct Streams {
        // A descriptor that becomes the program's standard output; -1 keeps the test's.
        int output = -1;
        // A file that receives the program's standard error; "" keeps the test's.
        std::string error_file;
    };

    // Starts the program `arguments[0]` (a path) with the rest as its arguments.
    ChildProcess(std::vector<std::string> arguments, const Streams& streams);
    // Kills the program and everything in its group that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Signals the program itself, not the group. The program is never reaped before the object
    // goes, so its number is never another's.
    void signal(int number) const;
    // The exit status, or nothing when the program did not exit normally within the limit.
    std::optional<int> wait(std::chrono::milliseconds limit);

private:
    bool ended();
    void start_guard();
    void dismiss_guard();

    pid_t pid_ = -1;
    // The socket whose closing without a word tells the guard to kill the group; -1 when there
    // is no guard.
    int guard_ = -1;
    bool ended_ = false;
    std::optional<int> exit_status_;
};

} // namespace test_support
