/*
 * Renames the finished file over its target with rename(), then fsyncs the folder holding the
 * target so the new entry reaches the device; folder_of and sync_folder serve only that step.
 */
#include "platform/files/file_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/utf8.h"

namespace platform {
namespace {

std::string folder_of(const std::string& path)
{
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // "/a" gives "/", and a bare "a" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A failure here only weakens durability; the rename itself has happened.
void sync_folder(const std::string& path)
{
    // errno is kept across the folder open and fsync, whose failures are ignored.
    int saved = errno;
    int descriptor = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
    errno = saved;
}

} // namespace

bool replace_file(const std::u16string& from, const std::u16string& to)
{
    std::string target = utf16_to_utf8(to);
    if (::rename(utf16_to_utf8(from).c_str(), target.c_str()) != 0)
        return false;
    sync_folder(target);
    return true;
}

} // namespace platform
