#pragma once

// The number of saves of one file, kept in shared memory by every process that saves or reads
// it: the first eight bytes of a small file beside it, mapped by each of them. A save made under
// the file's lock adds one after the new file is in place, so a reader learns from one load of
// memory, without a system call, whether any of these processes saved since it last looked; a
// change made by one of them is seen by the next read of every other. The file is theirs alone:
// nothing else may shorten it while it is mapped.

#include <cstdint>
#include <string>

namespace platform {

class SaveCounter {
public:
    SaveCounter() = default;
    ~SaveCounter();
    SaveCounter(const SaveCounter&) = delete;
    SaveCounter& operator=(const SaveCounter&) = delete;

    bool attached() const { return count_ != nullptr; }

    // Maps the count held at the start of the existing file `path`, which is made eight bytes
    // long when it is shorter (a new file counts from 0). The file is opened for the mapping
    // alone: a mapping keeps its open file, and so any lock taken through it. False when the
    // file cannot be mapped.
    bool attach(const std::string& path);

    // True while attached to the file that is now at `path`, not to one since removed or
    // replaced (where the processes that came after count).
    bool still_at(const std::string& path) const;
    void detach();

    // The count; 0 while not attached.
    std::uint64_t value() const;

    // Adds one save and returns the new count; 0 while not attached.
    std::uint64_t add_one();

private:
    std::uint64_t* count_ = nullptr;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

} // namespace platform
