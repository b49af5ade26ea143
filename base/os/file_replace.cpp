/*
 * Saves a file through a sibling ".tmp" file: the temporary is written whole with links refused,
 * flushed, and then atomically put in place of the target. Any failure deletes the temporary.
 */
#include "base/os/file_replace.h"

#include "base/os/file.h"
#include "base/os/file_system.h"
#include "base/os/path.h"
#include "platform/files/file_replace.h"

namespace os {
namespace {

// A temporary name is the file's own: a link left under it is never written through.
bool write_whole(const std::u16string& path, const void* bytes, std::int32_t count)
{
    File file(path, File::open_create, File::Links::refuse);
    // A count of 0 skips the write, leaving an empty file that must still flush without error.
    bool written = count == 0 || file.write(bytes, count) == count;
    return written && file.flush() && !file.failed();
}

} // namespace

std::u16string temporary_path_for(const std::u16string& path)
{
    return path + u".tmp";
}

bool replace_file(const std::u16string& from, const std::u16string& to)
{
    return platform::replace_file(expand_path(from), expand_path(to));
}

bool write_file_replacing(const std::u16string& path, const void* bytes, std::int32_t count)
{
    std::u16string target = expand_path(path);
    // The temporary name is built from the expanded target, so "/data/a.xml" gives
    // "/data/a.xml.tmp". A negative count fails before anything is written.
    std::u16string temporary = temporary_path_for(target);
    if (count >= 0 && write_whole(temporary, bytes, count) &&
        platform::replace_file(temporary, target)) {
        return true;
    }
    delete_file(temporary);
    return false;
}

} // namespace os
