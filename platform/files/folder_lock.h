#pragma once

// A folder held by one owner at a time among all the processes of the machine: an exclusive
// `flock` on the folder itself, taken without waiting. Nothing is written into the folder, so
// its files stay exactly as they are whoever holds it. Closing the descriptor releases the
// hold, so an owner that dies never keeps the folder from the next one. Two owners of one
// folder exclude each other even in one process.

#include <string>

namespace platform {

class FolderLock {
public:
    // Takes the folder at `path` (used as given, no macro expansion) when it exists and no
    // other owner holds it; `held` tells whether that worked.
    explicit FolderLock(const std::u16string& path);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace platform
