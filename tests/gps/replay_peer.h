#pragma once

// An nmea-replay process serving a log on a pseudo-terminal: the peer of the serial tests.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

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
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        process_.emplace(std::move(args),
                         ChildProcess::Streams{.output = out[1], .error_file = errors});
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
        if (!process_)
            return;
        process_->signal(SIGTERM);
        process_->wait(std::chrono::seconds(10));
        process_.reset();
    }

private:
    std::optional<ChildProcess> process_;
    std::string path_;
};

} // namespace test_support
