#pragma once

// Tells without a system call whether a file may have changed since the last look: a thread of
// its own waits for the kernel's reports of changes among the entries of the file's folder
// (inotify) and notes them, and a look takes what was noted. A file replaced by a rename,
// written in place, created or removed is told apart from nothing at all. The reports arrive a
// moment after the change, so a look made right after a change may not see it yet; the next
// ones will. A forked child, where starting a thread is not safe, reads the reports itself at
// each look instead (one system call, and no delay). When the watch cannot be kept (no folder
// yet, the report overflowed) the answer is "unknown" and the caller looks at the file itself.

#include <memory>
#include <string>

namespace platform {

class FileWatch {
public:
    enum class Change { none, unknown, replaced, written };

    // Watches the file `path`, and the creation, removal and renaming of `companion`, another
    // file of its folder (named without the folder; none when empty), reported as `replaced`.
    explicit FileWatch(std::string path, std::string companion = {});
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Starts watching when not watching yet, or no longer (the folder must exist); call it
    // before reading the file, so that a change made after the read is reported.
    void arm();
    // What happened to the file since the previous call: `written` when it was written in place
    // (a change its stat may not show), `replaced` when it was created, renamed over or removed.
    // The calls of arm and poll are serialised by the owner.
    Change poll();

private:
    struct Watcher;

    void disarm();

    std::string folder_;
    std::string name_;
    std::string companion_;
    std::unique_ptr<Watcher> watcher_;
    unsigned owner_ = 0; // the fork generation of the process that started the watcher
};

} // namespace platform
