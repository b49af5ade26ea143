/*
 * Holds a folder exclusively by keeping an exclusive, non-blocking `flock` on the folder's own
 * descriptor until destruction; if the open or the lock fails, `fd_` stays -1.
 */
#include "platform/files/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/text/utf8.h"

namespace platform {

FolderLock::FolderLock(const std::u16string& path)
{
    const int fd = open(utf16_to_utf8(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    int result = 0;
    // Retries only when a signal interrupts the call; a hold by another owner ends the loop with a
    // nonzero result.
    while ((result = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        close(fd_); // closing releases the hold
}

} // namespace platform
