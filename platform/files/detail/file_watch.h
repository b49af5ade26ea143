#pragma once

// Tells cheaply whether a file may have changed since the last look, without a path lookup:
// the kernel reports every change of the entries of the file's folder (inotify), and a look
// is one read of that report, which is empty while nothing happened. A file replaced by a
// rename, written in place, created or removed is told apart from nothing at all; when the
// watch cannot be kept (no folder yet, the report overflowed, a forked child that must not take
// its parent's reports) the answer is "unknown" and the caller looks at the file itself.

#include <string>

namespace platform {

class FileWatch {
public:
    enum class Change { none, unknown, replaced, written };

    explicit FileWatch(std::string path);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Starts watching when not watching yet (the folder must exist); call it before reading the
    // file, so that a change made after the read is reported.
    void arm();
    // What happened to the file since the previous call: `written` when it was written in place
    // (a change its stat may not show), `replaced` when it was created, renamed over or removed.
    Change poll();

private:
    void disarm();

    std::string folder_;
    std::string name_;
    int fd_ = -1;
    int watch_ = -1;
    unsigned owner_ = 0; // the fork generation of the process that armed the watch
};

} // namespace platform
