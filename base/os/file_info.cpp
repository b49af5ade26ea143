/*
 * Fills a FileInfo from one platform status lookup on the expanded path. When the lookup fails,
 * the defaults stay: absent attributes, zero size and numbers. Moves use a rename that does not
 * replace; both the lookup and the move record errno.
 */
#include "base/os/file_info.h"

#include <cerrno>
#include <optional>

#include "base/os/path.h"
#include "platform/files/file_system.h"

namespace {

// The expanded path with one trailing separator stripped; the root stays "/".
std::u16string lookup_path(const std::u16string& path)
{
    const std::u16string expanded = os::expand_path(path);
    const std::u16string stripped = os::strip_trailing_separator(expanded);
    // Stripping "/" leaves nothing, so the unstripped path is kept and "/" stays "/".
    return stripped.empty() && !expanded.empty() ? expanded : stripped;
}

std::int32_t attributes_of(const platform::FileStatus& status)
{
    std::int32_t attributes = status.is_folder ? FileInfo::attribute_directory : 0;
    if (status.read_only)
        attributes |= FileInfo::attribute_read_only;
    // A writable file has neither bit set and gets attribute_normal; a read-only folder gives
    // 0x11.
    return attributes == 0 ? FileInfo::attribute_normal : attributes;
}

} // namespace

FileInfo::FileInfo(const std::u16string& path) : path_(path)
{
    // Clearing errno first makes last_error_ reflect this lookup alone.
    errno = 0;
    const std::optional<platform::FileStatus> status = platform::file_status(lookup_path(path));
    last_error_ = errno;
    if (!status)
        return;
    last_error_ = 0;
    attributes_ = attributes_of(*status);
    size_ = static_cast<std::uint32_t>(status->size);
    creation_time_ = DateTime::from_ticks(status->creation_time);
    last_write_time_ = DateTime::from_ticks(status->last_write_time);
    device_ = status->device;
    inode_ = status->inode;
}

bool FileInfo::move_to(const std::u16string& new_path)
{
    const bool moved = platform::move_no_replace(os::expand_path(path_), os::expand_path(new_path));
    last_error_ = moved ? 0 : errno;
    return moved;
}
