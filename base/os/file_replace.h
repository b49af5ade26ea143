#pragma once

// Saving a file whole: the bytes go to a temporary file beside the target, which replaces the
// target only once it is completely written and on the device. A failed save leaves the old
// file as it was and no temporary file behind.

#include <cstdint>
#include <string>

namespace os {

// The temporary name used while path (already expanded) is being written: path + ".tmp".
std::u16string temporary_path_for(const std::u16string& path);

// Puts the file at from in place of the file at to (both macro-expanded first), replacing it in
// one atomic step; false when that fails (from is then untouched).
bool replace_file(const std::u16string& from, const std::u16string& to);

// Writes count bytes as the whole new content of the file at path (macro expanded) through a
// temporary file; false when creating, writing, flushing or replacing fails. A link left under
// the temporary name is never written through (the save fails); a link at path is replaced, not
// written through.
bool write_file_replacing(const std::u16string& path, const void* bytes, std::int32_t count);

} // namespace os
