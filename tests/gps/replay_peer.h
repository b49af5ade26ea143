#pragma once

// An nmea-replay process serving a log on a pseudo-terminal: the peer of the serial tests.
//
// The receiver is reached through a link to the terminal (the tool's --link), never by the
// terminal's own path: the system gives a closed terminal's number to the next one opened, often
// another test's receiver a moment later, and a reader that tries its lost port again (the
// recorder renews its saved receiver every 5 s) would take that receiver from its test, with
// the fixes it serves. The link goes before the terminal does.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace test_support {

class ReplayPeer {
public:
    // Starts nmea-replay on the log (a name under tests/data/nmea, or an absolute path) with
    // extra arguments, and waits until it serves. The link is the one the arguments name with
    // --link, else one in a folder of the peer's own. Its standard error goes to the file
    // `errors` when one is named.
    ReplayPeer(const std::string& log, std::vector<std::string> extra,
               const std::string& errors = "")
    {
        const std::string log_path = log.starts_with('/') ? log : MARVENTO_TEST_DATA "/nmea/" + log;
        std::vector<std::string> args = {MARVENTO_BINARY_DIR "/tools/nmea-replay", log_path};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto named = std::find(extra.begin(), extra.end(), "--link");
        const std::string link =
            named != extra.end() && named + 1 != extra.end() ? *(named + 1) : own_link();
        if (named == extra.end())
            args.insert(args.end(), {"--link", link});
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        process_.emplace(std::move(args),
                         ChildProcess::Streams{.output = out[1], .error_file = errors});
        close(out[1]);
        // The tool prints the terminal's path once the link is made.
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            terminal_ += c;
        close(out[0]);
        if (!terminal_.empty())
            path_ = link;
    }
    ~ReplayPeer() { stop(); }
    ReplayPeer(const ReplayPeer&) = delete;
    ReplayPeer& operator=(const ReplayPeer&) = delete;

    // The link to the slave terminal; empty when the tool did not start.
    const std::string& path() const { return path_; }
    std::u16string port() const { return std::u16string(path_.begin(), path_.end()); }

    // Ends the tool, which closes the terminal, once the link no longer leads to it.
    void stop()
    {
        if (!process_)
            return;
        remove_link();
        process_->signal(SIGTERM);
        process_->wait(std::chrono::seconds(10));
        process_.reset();
    }

private:
    std::string own_link()
    {
        links_.emplace();
        return links_->file("receiver").string();
    }

    // Only while it leads to this peer's terminal: a later peer may have put its own there.
    void remove_link() const
    {
        std::error_code error;
        if (!path_.empty() && std::filesystem::read_symlink(path_, error) == terminal_)
            std::filesystem::remove(path_, error);
    }

    std::optional<ScratchFolder> links_;
    std::optional<ChildProcess> process_;
    std::string terminal_;
    std::string path_;
};

} // namespace test_support
