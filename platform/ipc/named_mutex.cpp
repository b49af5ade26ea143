/*
 * Maps a mutex name to a lock file in the runtime folder and holds an exclusive flock on it, one
 * open descriptor per object. held_ records only this object's hold, so lock and try_lock return
 * at once when it is set and unlock does nothing without it.
 */
#include "platform/ipc/named_mutex.h"

#include "platform/ipc/runtime_folder.h"
#include "platform/text/utf8.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool plain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

} // namespace

// Each UTF-8 byte that is not plain becomes %XX, so u"a b" gives "a%20b.lock" and u".x" gives
// "%2Ex.lock".
std::string NamedMutex::file_name(const std::u16string& name)
{
    std::string out;
    for (unsigned char c : utf16_to_utf8(name)) {
        // '.' is kept except in front, so no name becomes "." or ".." or a hidden file.
        if (plain(c) && !(c == '.' && out.empty())) {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            // Four bytes hold "%XX" and the terminating zero.
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out + ".lock";
}

NamedMutex::NamedMutex(const std::u16string& name)
{
    auto folder = runtime_folder();
    if (!folder)
        return;
    const std::string path = *folder + "/" + file_name(name);
    // O_NOFOLLOW refuses a symbolic link planted at the path.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    struct stat st {};
    // Anything but a regular file of this user leaves the object invalid.
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd_);
        fd_ = -1;
    }
}

NamedMutex::~NamedMutex()
{
    if (fd_ >= 0)
        close(fd_); // closing releases the lock as well
}

bool NamedMutex::lock()
{
    if (fd_ < 0)
        return false;
    if (held_)
        return true;
    // A wait cut short by a signal is retried; any other failure leaves held_ false.
    while (flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    held_ = true;
    return true;
}

bool NamedMutex::try_lock()
{
    if (fd_ < 0)
        return false;
    if (held_)
        return true;
    // Each object opens its own descriptor, so this fails even against a holder in this process.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0)
        return false;
    held_ = true;
    return true;
}

void NamedMutex::unlock()
{
    if (fd_ < 0 || !held_)
        return;
    flock(fd_, LOCK_UN);
    held_ = false;
}

} // namespace platform
