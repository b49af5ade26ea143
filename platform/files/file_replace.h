#pragma once

// Putting a completely written file in place of another in one step, for saves that must never
// leave a half-written file behind (documents, archives, extracted members).

#include <string>

namespace platform {

// Renames from to to, replacing a file that exists at to, as one atomic step: a reader sees
// either the old file or the new one. Both paths must lie on one volume (a temporary file
// written beside its target does). The folder's entry is then pushed to the device, so the
// new name survives a power loss. False (errno set) when the rename fails; from is then
// untouched. Paths are used as given (no macro expansion).
bool replace_file(const std::u16string& from, const std::u16string& to);

} // namespace platform
