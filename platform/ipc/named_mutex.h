#pragma once

// A mutex shared by every process of this user that opens the same name: an exclusive
// `flock` on the file "<name>.lock" in the runtime folder (runtime_folder.h). Each object is
// one holder; two objects of one name exclude each other even in one process. A holder that
// dies releases it with its descriptor, so a crashed program never blocks the next start.

#include <string>

namespace platform {

class NamedMutex {
public:
    // Opens (creating when needed) the lock file of the name; characters other than letters,
    // digits, '_', '-' and '.' are written as %XX of their UTF-8 bytes, so no name leaves the
    // folder. `valid` tells whether that worked.
    explicit NamedMutex(const std::u16string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool valid() const { return fd_ >= 0; }
    // Waits without time-out until this object holds the mutex. False when not valid.
    bool lock();
    // Takes the mutex when it is free; false when another holder has it or not valid.
    bool try_lock();
    // Releases the mutex when this object holds it; otherwise nothing.
    void unlock();
    bool held() const { return held_; }

    // The lock-file name for a mutex name (without folder).
    static std::string file_name(const std::u16string& name);

private:
    int fd_ = -1;
    bool held_ = false;
};

} // namespace platform
