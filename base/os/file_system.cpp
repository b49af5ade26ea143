/*
 * Thin wrappers that expand a path's macro and call the platform file-system functions. Folder
 * creation is recursive: it builds parents first and judges success only by what exists
 * afterwards.
 */
#include "base/os/file_system.h"

#include <optional>

#include "base/os/path.h"
#include "platform/files/file_system.h"

namespace os {

namespace {

bool is_folder(const std::u16string& expanded)
{
    const std::optional<platform::FileStatus> status = platform::file_status(expanded);
    return status && status->is_folder;
}

} // namespace

bool delete_file(const std::u16string& path)
{
    return platform::delete_file(expand_path(path));
}

bool is_link(const std::u16string& path)
{
    return platform::is_symbolic_link(expand_path(path));
}

bool is_same_file(const std::u16string& a, const std::u16string& b)
{
    return platform::same_file(expand_path(a), expand_path(b));
}

bool create_folders(const std::u16string& path)
{
    // An empty path fails. A path that strips to nothing was the root, which only needs to exist.
    if (path.empty())
        return false;
    const std::u16string folder = strip_trailing_separator(path);
    if (folder.empty())
        return is_folder(u"/");
    // Parents are made first and their result is ignored, as is create_folder's. This way a folder
    // that already exists still counts as success through the final is_folder check.
    create_folders(get_folder(folder));
    const std::u16string expanded = expand_path(folder);
    platform::create_folder(expanded);
    return is_folder(expanded);
}

double get_free_space(const std::u16string& path)
{
    const std::optional<platform::VolumeSpace> space = platform::volume_space(expand_path(path));
    // A volume that cannot be queried reports 0.0 bytes.
    return space ? static_cast<double>(space->free_bytes) : 0.0;
}

double get_total_space(const std::u16string& path)
{
    const std::optional<platform::VolumeSpace> space = platform::volume_space(expand_path(path));
    return space ? static_cast<double>(space->total_bytes) : 0.0;
}

} // namespace os
