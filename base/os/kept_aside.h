#pragma once

// A file that the program refused to read, kept as it was beside it under a name of its own,
// so that what the program writes in its place goes over nothing of the user's:
//
//   std::u16string kept;
//   int error = 0;
//   os::keep_aside(u"%app_path%/Settings.xml", u"%app_path%/Settings.xml.refused", kept, error);
//
// The kept name is the first of "<name>", "<name>_1" ... "<name>_9999" that is free, so an earlier
// kept file is never written over. A file is kept once however often it is refused: when one of
// those names already holds the same bytes, the file itself is deleted instead.

#include <string>

namespace os {

enum class KeptAside {
    kept,         // moved to the kept name
    already_kept, // the kept name held the same bytes; the file is gone
    failed,       // the file stays where it was (FileInfo::last_error in error)
};

// Keeps the file at path under the first free name from name on; kept: the name it is kept under
// (or would have been), error: the error number of a move that failed.
KeptAside keep_aside(const std::u16string& path, const std::u16string& name, std::u16string& kept,
                     int& error);

} // namespace os
