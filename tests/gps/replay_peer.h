#pragma once

// An nmea-replay process serving a log on a pseudo-terminal: the peer of the serial tests.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace test_support {

class ReplayPeer {
public:
    // Starts nmea-replay on the log (a name under tests/data/nmea, or an absolute path) with
    // extra arguments and reads the terminal's path it prints. Its standard error goes to the
    // file `errors` when one is named.
    ReplayPeer(const std::string& log, std::vector<std::string> extra,
               const std::string& errors = "")
    {
        const std::string log_path = log.starts_with('/') ? log : MARVENTO_TEST_DATA "/nmea/" + log;
        std::vector<std::string> args = {MARVENTO_BINARY_DIR "/tools/nmea-replay", log_path};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            path_ += c;
        close(out[0]);
    }
    ~ReplayPeer() { stop(); }
    ReplayPeer(const ReplayPeer&) = delete;
    ReplayPeer& operator=(const ReplayPeer&) = delete;

    // The slave terminal's path; empty when the tool did not start.
    const std::string& path() const { return path_; }
    std::u16string port() const { return std::u16string(path_.begin(), path_.end()); }

    // Ends the tool, which closes the terminal.
    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string path_;
};

} // namespace test_support
